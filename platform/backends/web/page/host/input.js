// Fingers, the mouse, keys, the browser's back button, the page's visibility and size, all
// handed to the C++ side as they come (it queues them for the next frame).
//
// The mouse is one finger (id 1) while its main button is down; each touch is a finger of
// its own. Escape and the browser's back button are the back key: the page keeps one entry
// of history above its own, so that back stays in the page.
import { tell } from './heap.js';

const PHASE = { began: 0, moved: 1, ended: 2, cancelled: 3 };
const TOUCH_ID_BASE = 100;

export class InputHost {
  constructor(canvas, screen, { onGesture, onTap }) {
    this.canvas = canvas;
    this.screen = screen;
    this.onGesture = onGesture;
    this.onTap = onTap;
    this.down = new Map(); // pointerId -> finger id
  }

  attach() {
    const c = this.canvas;
    c.addEventListener('pointerdown', (e) => this.pointer(e, PHASE.began));
    c.addEventListener('pointermove', (e) => this.pointer(e, PHASE.moved));
    c.addEventListener('pointerup', (e) => this.pointer(e, PHASE.ended));
    c.addEventListener('pointercancel', (e) => this.pointer(e, PHASE.cancelled));
    c.addEventListener('lostpointercapture', (e) => {
      if (this.down.has(e.pointerId)) this.pointer(e, PHASE.cancelled);
    });
    // Touches move nothing else: no scrolling, zooming or long-press menu over the canvas.
    for (const type of ['touchstart', 'touchmove'])
      c.addEventListener(type, (e) => e.preventDefault(), { passive: false });
    c.addEventListener(
      'touchend',
      (e) => {
        e.preventDefault();
        this.onTap();
      },
      { passive: false },
    );
    c.addEventListener('click', () => this.onTap());
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    c.addEventListener('wheel', (e) => e.preventDefault(), { passive: false });

    window.addEventListener('keydown', (e) => this.key(e, 1));
    window.addEventListener('keyup', (e) => this.key(e, 0));

    history.replaceState({ cpr: 'page' }, '');
    history.pushState({ cpr: 'top' }, '');
    window.addEventListener('popstate', () => {
      history.pushState({ cpr: 'top' }, '');
      this.sendKey('back', 1);
      this.sendKey('back', 0);
    });

    document.addEventListener('visibilitychange', () => tell('_cpr_visibility', document.hidden ? 0 : 1));

    const refit = () => {
      if (this.screen.fit()) tell('_cpr_resize');
    };
    window.addEventListener('resize', refit);
    screen.orientation?.addEventListener?.('change', refit);
    window.addEventListener('orientationchange', refit);
    if (typeof ResizeObserver === 'function') new ResizeObserver(refit).observe(this.canvas);
    // A change of zoom or a move to a screen of another density changes the pixel ratio.
    const watchRatio = () => {
      const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      query.addEventListener?.(
        'change',
        () => {
          refit();
          watchRatio();
        },
        { once: true },
      );
    };
    watchRatio();
  }

  pointer(e, phase) {
    if (phase === PHASE.began) {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      this.onGesture();
      const id = e.pointerType === 'mouse' ? 1 : TOUCH_ID_BASE + e.pointerId;
      this.down.set(e.pointerId, id);
      try {
        this.canvas.setPointerCapture(e.pointerId);
      } catch {}
      this.canvas.focus({ preventScroll: true });
    }
    const id = this.down.get(e.pointerId);
    if (id === undefined) return;
    if (phase === PHASE.ended || phase === PHASE.cancelled) {
      this.down.delete(e.pointerId);
      if (phase === PHASE.ended) this.onGesture();
    }
    const rect = this.canvas.getBoundingClientRect();
    // A move delivers the positions the browser folded into it, so a fast drag keeps its shape.
    const events = phase === PHASE.moved && e.getCoalescedEvents ? e.getCoalescedEvents() : null;
    if (events && events.length > 1) {
      for (const c of events) tell('_cpr_touch', id, phase, c.clientX - rect.left, c.clientY - rect.top);
    } else {
      tell('_cpr_touch', id, phase, e.clientX - rect.left, e.clientY - rect.top);
    }
  }

  key(e, down) {
    if (e.repeat) return;
    if (down) this.onGesture();
    const name = e.key === 'Escape' ? 'back' : String(e.key || '').toLowerCase();
    if (!name) return;
    if (name === 'back') e.preventDefault();
    this.sendKey(name, down);
  }

  sendKey(name, down) {
    globalThis.Module?.ccall?.('cpr_key', null, ['string', 'number'], [name, down]);
  }
}
