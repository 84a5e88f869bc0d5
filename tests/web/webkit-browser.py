#!/usr/bin/python3
# The WebKitGTK browser that WebKitWebDriver starts for the browser tests (its
# webkitgtk:browserOptions binary). It is WebKitGTK as a phone's WebKit runs a page, with
# the two things that plain WebDriver lacks and the tests need: scripts that run in each new
# document before its own (as puppeteer's evaluateOnNewDocument), and the page's console lines
# and uncaught errors, which go to a file as they come (one JSON record a line) and so
# survive a reload or a navigation.
#
#   webkit-browser.py --automation --data-dir DIR --console FILE [--preload FILE]... [--size WxH]
import argparse
import json
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2  # noqa: E402

# Console and errors, kept by the page's first script and posted to the handler below.
CONSOLE_HOOK = r"""
(() => {
  const post = (level, text) => {
    try { window.webkit.messageHandlers.cprConsole.postMessage(JSON.stringify({ level, text })); } catch {}
  };
  const show = (v) => {
    if (typeof v === 'string') return v;
    if (v instanceof Error) return String(v);
    try { return typeof v === 'object' && v !== null ? JSON.stringify(v) : String(v); } catch { return String(v); }
  };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      post(level, args.map(show).join(' '));
      original(...args);
    };
  }
  window.addEventListener('error', (e) => post('pageerror', e.error ? String(e.error) : String(e.message)));
  window.addEventListener('unhandledrejection', (e) => post('pageerror', String(e.reason)));
})();
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--automation', action='store_true')
    parser.add_argument('--data-dir', required=True)
    parser.add_argument('--console', required=True)
    parser.add_argument('--preload', action='append', default=[])
    parser.add_argument('--size', default='1280x720')
    args, _ = parser.parse_known_args()
    width, height = (int(v) for v in args.size.split('x'))
    console = open(args.console, 'a', buffering=1, encoding='utf-8')
    scripts = [CONSOLE_HOOK] + [open(p, encoding='utf-8').read() for p in args.preload]

    manager = WebKit2.WebsiteDataManager(base_data_directory=args.data_dir, base_cache_directory=args.data_dir)
    context = WebKit2.WebContext(website_data_manager=manager)
    context.set_automation_allowed(args.automation)
    windows = []

    def on_console(_manager, result):
        console.write(result.get_js_value().to_string() + '\n')

    # What the page asks (the screen kept on while a run measures) is granted, as a phone's
    # browser grants it to the page in front; a browser without a person to ask denies it.
    def on_query(_view, query):
        query.finish(WebKit2.PermissionState.GRANTED)
        return True

    def create_view(_session):
        content = WebKit2.UserContentManager()
        content.connect('script-message-received::cprConsole', on_console)
        content.register_script_message_handler('cprConsole')
        for source in scripts:
            content.add_script(WebKit2.UserScript.new(
                source, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                WebKit2.UserScriptInjectionTime.START, None, None))
        settings = WebKit2.Settings(media_playback_requires_user_gesture=False, enable_developer_extras=False)
        view = WebKit2.WebView(web_context=context, user_content_manager=content, settings=settings,
                               is_controlled_by_automation=True)
        window = Gtk.Window()
        window.set_default_size(width, height)
        window.add(view)
        view.connect('permission-request', lambda _v, request: request.allow() or True)
        view.connect('query-permission-state', on_query)
        view.connect('close', lambda _v: window.destroy())
        window.connect('destroy', lambda _w: windows.remove(window))
        window.show_all()
        windows.append(window)
        return view

    def on_automation(_context, session):
        info = WebKit2.ApplicationInfo()
        info.set_name('cpr-webkit')
        info.set_version(WebKit2.get_major_version(), WebKit2.get_minor_version(), WebKit2.get_micro_version())
        session.set_application_info(info)
        session.connect('create-web-view', create_view)

    context.connect('automation-started', on_automation)
    Gtk.main()


if __name__ == '__main__':
    sys.exit(main())
