"""Pictures of the application shell: the app background, the splash, the main menu with its
icons, the animated medic, the flow chart, the video pop-up and the home button.

Sizes are the ones listed in manifest.json. Full-screen pictures are drawn at twice the
711 x 400 content area (1422 x 800) and are stretched by the screens to the content size;
icons are drawn at about twice the size the menu shows them at. The menu's texts are put
on top by the app, so none of these pictures carries words, except the title pictures and
the flow chart, which is read as it is.
"""
import math
import os

import cairo

import figure
import style

COMMON = os.path.join("Images", "Common")
SPLASH = os.path.join("Images", "Splash")

SCREEN_W, SCREEN_H = 1422, 800  # 2x the content area
APP_BG_W, APP_BG_H = 960, 400  # shown at its own size from the content's top-left corner

DOCTOR_FRAME = 750
DOCTOR_FRAMES = 8
DOCTOR_COLUMNS = 3


def localised_name(name, language):
    """The file of a picture in a language: the name itself in English, else the language
    after an underscore ("flowchart_zh-Hant.jpg"), the name the app asks for."""
    if language == "en":
        return name
    stem, ext = os.path.splitext(name)
    return f"{stem}_{language}{ext}"


# ------------------------------------------------------------ backgrounds


def _sky(ctx, w, h, top=style.SKY, bottom=style.WHITE):
    style.gradient_fill(ctx, lambda c: c.rectangle(0, 0, w, h), top, bottom, 0, h)


def _bubbles(ctx, w, h, items):
    """Large soft discs of light blue: the quiet decoration of every background."""
    for fx, fy, fr, a in items:
        style.circle(ctx, fx * w, fy * h, fr * h, style.with_alpha(style.LIGHT_BLUE, a))


def _ecg(ctx, x0, x1, y, amp, colour, width, beats=3):
    """A heartbeat trace: flat line with sharp QRS spikes."""
    ctx.new_path()
    ctx.move_to(x0, y)
    span = (x1 - x0) / beats
    for b in range(beats):
        bx = x0 + b * span
        pts = [(0.35, 0), (0.42, -0.12), (0.47, 0), (0.52, 0.18), (0.57, -1.0), (0.63, 0.45),
               (0.68, 0), (0.8, -0.16), (0.88, 0), (1.0, 0)]
        for fx, fy in pts:
            ctx.line_to(bx + fx * span, y + fy * amp)
    style.set_colour(ctx, colour)
    ctx.set_line_width(width)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def app_background(out):
    surf, ctx = style.canvas(APP_BG_W, APP_BG_H)
    _sky(ctx, APP_BG_W, APP_BG_H, style.SKY, style.mix(style.SKY, style.WHITE, 0.6))
    _bubbles(ctx, APP_BG_W, APP_BG_H,
             [(0.08, 0.15, 0.35, 0.10), (0.92, 0.85, 0.45, 0.10), (0.62, 0.05, 0.2, 0.07),
              (0.3, 0.95, 0.25, 0.07)])
    _ecg(ctx, 0, APP_BG_W, APP_BG_H * 0.86, 26, style.with_alpha(style.LIGHT_BLUE, 0.35), 3,
         beats=4)
    style.save_jpg(surf, os.path.join(out, COMMON, "qel_app_background.jpg"))


def splash_background(out):
    surf, ctx = style.canvas(SCREEN_W, SCREEN_H)
    _sky(ctx, SCREEN_W, SCREEN_H, style.mix(style.SKY, style.LIGHT_BLUE, 0.25), style.WHITE)
    _bubbles(ctx, SCREEN_W, SCREEN_H,
             [(0.1, 0.2, 0.42, 0.12), (0.95, 0.8, 0.5, 0.12), (0.75, 0.1, 0.18, 0.08),
              (0.2, 0.95, 0.22, 0.08)])
    style.save_png(surf, os.path.join(out, SPLASH, "splashScreenBg.png"))


def _heart_badge(ctx, cx, cy, size):
    style.heart(ctx, cx, cy, size, style.RED, shadow=True, shine=False)
    _ecg(ctx, cx - size * 0.42, cx + size * 0.42, cy - size * 0.02, size * 0.22, style.WHITE,
         size * 0.045, beats=1)


SPLASH_SUBTITLE = {
    "en": "ADULT CPR & AED TRAINER",
    "zh-Hant": "成人心肺復甦法及 AED 訓練",
    "zh-Hans": "成人心肺复苏及 AED 训练",
}


def splash_text(out, language="en"):
    surf, ctx = style.canvas(SCREEN_W, SCREEN_H)
    cx = SCREEN_W / 2
    _heart_badge(ctx, cx, 250, 230)
    style.text(ctx, "CPR", cx, 470, 150, style.BLUE, bold=True)
    style.text(ctx, SPLASH_SUBTITLE[language], cx, 590, 46, style.INK, bold=True,
               family=style.family_for(language))
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 160, 650, 320, 8, 4),
                    style.with_alpha(style.RED, 0.85))
    style.save_png(surf, os.path.join(out, SPLASH, localised_name("splashScreenText.png",
                                                                   language)))


def menu_background(out):
    surf, ctx = style.canvas(SCREEN_W, SCREEN_H)
    _sky(ctx, SCREEN_W, SCREEN_H, style.SKY, style.WHITE)
    _bubbles(ctx, SCREEN_W, SCREEN_H,
             [(0.02, 0.1, 0.4, 0.14), (1.0, 0.95, 0.55, 0.14), (0.55, 0.0, 0.2, 0.09),
              (0.35, 1.02, 0.26, 0.09)])
    _ecg(ctx, 0, SCREEN_W, SCREEN_H * 0.5, 70, style.with_alpha(style.LIGHT_BLUE, 0.25), 6, beats=4)
    style.save_png(surf, os.path.join(out, COMMON, "mainSceneBg.png"))


def menu_window(out):
    """The translucent menu panel (the app shows it at opacity 0.7); deep blue so that the
    white menu texts read on it."""
    _window(out, "mainPageWindow.png", 1280, 720)


def guide_window(out):
    """The guide's window, the same panel in the guide's proportions (0.9 of the width by
    0.75 of the height)."""
    _window(out, "windowBg.png", 1280, 600)


WINDOW_TOP = style.darker(style.BLUE, 0.1)


def _window(out, name, w, h):
    surf, ctx = style.canvas(w, h)
    m = 16
    path = lambda c: style.rounded_rect_path(c, m, m, w - 2 * m, h - 2 * m, 48)
    style.soft_shadow(ctx, path, dy=6, spread=8)
    # Deep enough at the top that white text on it keeps 4.5:1 even at the menu's 0.7 opacity
    # over the light background.
    style.gradient_fill(ctx, path, WINDOW_TOP, style.BLUE_DARK, m, h - m)
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, m + 5, m + 5, w - 2 * m - 10,
                                                     h - 2 * m - 10, 44),
                  style.with_alpha(style.WHITE, 0.45), 3)
    style.save_png(surf, os.path.join(out, COMMON, name))


MENU_SUBTITLE = {
    "en": "TRAINING",
    "zh-Hant": "訓練",
    "zh-Hans": "训练",
}


def menu_title(out, language="en"):
    w, h = 440, 160
    surf, ctx = style.canvas(w, h)
    _heart_badge(ctx, 78, 82, 120)
    style.text(ctx, "CPR", 158, 64, 74, style.WHITE, bold=True, align="left")
    family = style.family_for(language)
    subtitle = MENU_SUBTITLE[language]
    size = style.fit_text_size(ctx, subtitle, 40, w - 166, bold=True, family=family)
    style.text(ctx, subtitle, 160, 122, size, style.WHITE, bold=True, align="left",
               family=family)
    style.save_png(surf, os.path.join(out, COMMON, localised_name("cpr_title.png", language)))


# ------------------------------------------------------------------- icons


def _tile(ctx, w, h, fill=style.WHITE):
    m = w * 0.07
    style.panel(ctx, m, m * 0.8, w - 2 * m, h - 2 * m, r=w * 0.2, fill=fill)
    return m


def icon_guide(out):
    w = 240
    surf, ctx = style.canvas(w, w)
    _tile(ctx, w, w)
    cx, cy = w / 2, w / 2 + 6
    # An open book: two pages meeting at the spine.
    for side in (-1, 1):
        ctx.new_path()
        ctx.move_to(cx, cy - 44)
        ctx.curve_to(cx + side * 30, cy - 58, cx + side * 60, cy - 56, cx + side * 78, cy - 48)
        ctx.line_to(cx + side * 78, cy + 52)
        ctx.curve_to(cx + side * 60, cy + 44, cx + side * 30, cy + 44, cx, cy + 58)
        ctx.close_path()
        style.set_colour(ctx, style.BLUE if side < 0 else style.BLUE_MID)
        ctx.fill()
    for side in (-1, 1):
        for i in range(3):
            y = cy - 22 + i * 20
            style.limb(ctx, [(cx + side * 16, y), (cx + side * 58, y - 6)], 5,
                   style.with_alpha(style.WHITE, 0.8))
    style.heart(ctx, cx, cy - 70, 54, style.RED, shadow=True)
    style.save_png(surf, os.path.join(out, COMMON, "cpr_guide.png"))


def icon_quest(out):
    w = 240
    surf, ctx = style.canvas(w, w)
    _tile(ctx, w, w)
    # A clipboard with three answer rows; the middle one ticked.
    x, y, bw, bh = 60, 50, 120, 150
    style.panel(ctx, x, y, bw, bh, r=16, fill=style.BLUE, shadow=False)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x + 8, y + 12, bw - 16, bh - 20, 10),
                style.WHITE)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x + 34, y - 10, 52, 24, 10),
                    style.BLUE_DARK)
    for i in range(3):
        ry = y + 42 + i * 38
        box = style.GREEN if i == 1 else style.GREY
        style.fill_path(ctx, lambda c, ry=ry: style.rounded_rect_path(c, x + 20, ry - 12, 24, 24,
                                                                      6),
                    box)
        if i == 1:
            style.tick_mark(ctx, x + 32, ry, 22, style.WHITE, 4.5)
        style.limb(ctx, [(x + 56, ry), (x + 100, ry)], 7, style.GREY_DARK if i != 1 else style.INK)
    style.fill_path(ctx, lambda c: style.circle_path(c, 176, 66, 26), style.AMBER)
    style.text(ctx, "?", 176, 66, 36, style.text_on(style.AMBER), bold=True)
    style.save_png(surf, os.path.join(out, COMMON, "cpr_MC.png"))


def icon_meter(out):
    w = 240
    surf, ctx = style.canvas(w, w)
    _tile(ctx, w, w)
    style.phone(ctx, 120, 122, 100, 172, angle=0, body=style.INK, screen=style.SKY, shadow=True)
    # A live compression trace across the screen, and the heart.
    style.wave_line(ctx, 82, 158, 150, 16, 26, style.BLUE, 5)
    style.heart(ctx, 120, 96, 48, style.RED)
    style.save_png(surf, os.path.join(out, COMMON, "cpr_measurement.png"))


def _round_icon(ctx, w):
    style.circle(ctx, w / 2, w / 2 - 2, w * 0.44, style.WHITE, shadow=True)


def icon_flow_chart(out):
    w = 128
    surf, ctx = style.canvas(w, w)
    _round_icon(ctx, w)
    # Three linked boxes: a tiny flow chart.
    for bx, by in ((34, 34), (70, 62), (34, 82)):
        style.fill_path(ctx, lambda c, bx=bx, by=by: style.rounded_rect_path(c, bx, by, 26, 16, 4),
                    style.BLUE)
    style.limb(ctx, [(47, 50), (47, 58), (83, 58), (83, 62)], 3, style.INK)
    style.limb(ctx, [(83, 78), (83, 90), (60, 90)], 3, style.INK)
    style.save_png(surf, os.path.join(out, COMMON, "flow_chart.png"))


def icon_video(out):
    w = 128
    surf, ctx = style.canvas(w, w)
    _round_icon(ctx, w)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 30, 38, 68, 48, 10), style.BLUE)
    style.play_icon(ctx, 66, 62, 30, style.WHITE)
    style.save_png(surf, os.path.join(out, COMMON, "video.png"))


def icon_tnc(out):
    w = 128
    surf, ctx = style.canvas(w, w)
    _round_icon(ctx, w)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 40, 28, 48, 66, 7), style.BLUE)
    for i in range(4):
        y = 44 + i * 12
        style.limb(ctx, [(50, y), (78 - (12 if i == 3 else 0), y)], 4, style.WHITE)
    style.badge(ctx, 84, 88, 14, style.GREEN, "tick", shadow=False)
    style.save_png(surf, os.path.join(out, COMMON, "tnc.png"))


def icon_history(out):
    w = 128
    surf, ctx = style.canvas(w, w)
    _round_icon(ctx, w)
    # Bars of past runs climbing into the green band, with the trend over them.
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 30, 50, 68, 16, 4), style.GREEN)
    for i, top in enumerate((78, 66, 58, 52)):
        bx = 34 + i * 16
        style.fill_path(ctx, lambda c, bx=bx, top=top: style.rounded_rect_path(c, bx, top, 11,
                                                                                96 - top, 3),
                        style.BLUE)
    style.limb(ctx, [(38, 74), (54, 62), (70, 55), (86, 48)], 4, style.RED)
    style.save_png(surf, os.path.join(out, COMMON, "history.png"))


def home_button(out):
    w = 144
    surf, ctx = style.canvas(w, w)
    style.home_tile(ctx, w)
    style.save_png(surf, os.path.join(out, COMMON, "home.png"))


def app_icon(out):
    """The program's own icon (the desktop window's): the splash's heart with its heartbeat on
    a theme-blue tile, legible down to the 16 pixels a title bar may show it at."""
    w = 256
    surf, ctx = style.canvas(w, w)
    m = w * 0.06
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, m, m, w - 2 * m, w - 2 * m, w * 0.22),
                    style.BLUE)
    _heart_badge(ctx, w / 2, w / 2 + w * 0.02, w * 0.62)
    style.save_png(surf, os.path.join(out, COMMON, "app_icon.png"))


WEB = "Images/Web"


def _icon_tile(size, rounded):
    """The app icon's tile at `size` pixels: rounded with clear corners for a window or an
    icon the system shows as it is, or full-bleed and opaque where the system cuts its own
    shape (a maskable icon, the home-screen icon of an iPhone). Either way the badge keeps to
    the middle 80 %, the part every mask leaves."""
    surf, ctx = style.canvas(size, size, None if rounded else style.BLUE)
    if rounded:
        m = size * 0.06
        style.fill_path(ctx, lambda c: style.rounded_rect_path(c, m, m, size - 2 * m, size - 2 * m,
                                                              size * 0.22), style.BLUE)
    badge = size * (0.62 if rounded else 0.50)
    _heart_badge(ctx, size / 2, size / 2 + size * 0.02, badge)
    return surf


def web_icons(out):
    """The installed web app's icons: 192 and 512 pixels as they are, 512 maskable, and the
    180-pixel home-screen icon of an iPhone (opaque: iOS fills clear pixels with black)."""
    for name, size, rounded in (("icon-192.png", 192, True), ("icon-512.png", 512, True),
                                ("icon-maskable-512.png", 512, False),
                                ("apple-touch-icon-180.png", 180, False)):
        style.save_png(_icon_tile(size, rounded), os.path.join(out, WEB, name))


# ------------------------------------------------------------------ medic


MEDIC_U = 42.0  # head radius of the menu's medic in its 750-pixel frame


def _medic(ctx, t):
    """The friendly medic, in a 750 x 750 frame, at phase t (0..1) of the loop: the figure
    model seen from the front, with a gentle bob of the body and a wave of the raised hand,
    both sinusoidal so frame 8 leads back into frame 1 without a jump."""
    wave = math.sin(2 * math.pi * t)
    bob = (1 - math.cos(2 * math.pi * t)) * 0.5  # 0..1..0, twice as smooth at the ends
    u = MEDIC_U
    cx, feet = 375.0, 712.0
    outfit = figure.Outfit(style.TEAL, trousers=style.TEAL_DARK, hair_style="short")
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, feet + 6, 150 - bob * 8, 20),
                    (0, 0, 0, 0.10))
    hip = (cx, feet - 0.32 * u - (figure.THIGH + figure.SHIN) * u - bob * 10)
    # The waving arm is the figure's right (the viewer's left is its far side).
    waving = figure.Limb(angles=(64, 24 + 16 * wave), end_angle=6 + 16 * wave)
    holding = figure.Limb(angles=(192, 178), end="fist")
    j = figure.person(ctx, u, hip, 0.0, outfit, 1, "front", mouth="smile",
                      arms=(waving, holding), legs=(figure.Limb(angles=(182, 180),
                                                                 end_angle=100),
                                                    figure.Limb(angles=(178, 180),
                                                                end_angle=-100)))
    sh_x, sh_y = j["shoulder"]
    hx, hy = j["head"]
    # The white V collar and the red-cross badge of the tunic.
    style.fill_polygon(ctx, [(sh_x - 0.5 * u, sh_y - 0.05 * u), (sh_x, sh_y + 0.8 * u),
                             (sh_x + 0.5 * u, sh_y - 0.05 * u)], style.WHITE)
    style.fill_polygon(ctx, [(sh_x - 0.28 * u, sh_y - 0.05 * u), (sh_x, sh_y + 0.45 * u),
                             (sh_x + 0.28 * u, sh_y - 0.05 * u)], style.SKIN)
    style.circle(ctx, sh_x + 0.75 * u, sh_y + 1.3 * u, 0.28 * u, style.WHITE)
    style.fill_path(ctx, lambda c: c.rectangle(sh_x + 0.7 * u, sh_y + 1.13 * u, 0.1 * u,
                                               0.34 * u), style.RED)
    style.fill_path(ctx, lambda c: c.rectangle(sh_x + 0.58 * u, sh_y + 1.25 * u, 0.34 * u,
                                               0.1 * u), style.RED)
    # Stethoscope round the neck.
    ctx.new_path()
    ctx.move_to(sh_x - 0.55 * u, sh_y + 0.05 * u)
    ctx.curve_to(sh_x - 0.75 * u, sh_y + 1.2 * u, sh_x - 0.4 * u, sh_y + 1.6 * u,
                 sh_x - 0.35 * u, sh_y + 1.7 * u)
    style.set_colour(ctx, style.INK)
    ctx.set_line_width(u * 0.09)
    ctx.stroke()
    style.circle(ctx, sh_x - 0.35 * u, sh_y + 1.82 * u, 0.17 * u, style.GREY_DARK)
    style.circle(ctx, sh_x - 0.35 * u, sh_y + 1.82 * u, 0.09 * u, style.GREY_LIGHT)
    # The first-aid kit in the other hand.
    kit_x, kit_y = j["hands"][1][0], j["hands"][1][1] + 0.9 * u
    style.limb(ctx, [(kit_x - u * 0.3, kit_y - u * 0.3), (kit_x - u * 0.3, kit_y - u * 0.7),
                     (kit_x + u * 0.3, kit_y - u * 0.7), (kit_x + u * 0.3, kit_y - u * 0.3)],
               u * 0.14, style.INK)
    style.panel(ctx, kit_x - u * 0.9, kit_y - u * 0.35, u * 1.8, u * 1.25, r=u * 0.22,
                fill=style.WHITE, shadow=True)
    style.fill_path(ctx, lambda c: c.rectangle(kit_x - u * 0.1, kit_y - u * 0.05, u * 0.2,
                                               u * 0.7), style.RED)
    style.fill_path(ctx, lambda c: c.rectangle(kit_x - u * 0.35, kit_y + u * 0.2, u * 0.7,
                                               u * 0.2), style.RED)
    # A scrub cap over the hair, and rosy cheeks.
    ctx.save()
    ctx.new_path()
    style.ellipse_path(ctx, hx, hy, 0.9 * u, 1.02 * u)
    ctx.clip()
    style.fill_path(ctx, lambda c: c.rectangle(hx - 1.2 * u, hy - 1.2 * u, 2.4 * u, 0.62 * u),
                    style.TEAL)
    ctx.restore()
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, hx - 0.95 * u, hy - 0.64 * u,
                                                           1.9 * u, 0.2 * u, 0.1 * u),
                    style.TEAL_DARK)
    for dx in (-0.5, 0.5):
        style.circle(ctx, hx + dx * u, hy + 0.3 * u, 0.14 * u, style.with_alpha(style.RED, 0.18))


def doctor_sheet(out):
    surf, ctx = style.sheet(DOCTOR_FRAME, DOCTOR_FRAME, 9, columns=DOCTOR_COLUMNS)
    style.draw_frames(ctx, DOCTOR_FRAME, DOCTOR_FRAME, DOCTOR_FRAMES, DOCTOR_COLUMNS,
                  lambda c, i: _medic(c, i / DOCTOR_FRAMES))
    style.save_png(surf, os.path.join(out, COMMON, "doctor.png"))


# -------------------------------------------------------------- pop-up


def popup_pictures(out):
    w, h = 860, 540
    surf, ctx = style.canvas(w, h)
    style.panel(ctx, 14, 12, w - 28, h - 30, r=40, fill=style.WHITE,
                border=style.with_alpha(style.LIGHT_BLUE,
                                                                                 0.8),
            border_width=4)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 34, 60, w - 68, h - 100, 28),
                style.with_alpha(style.SKY, 0.9))
    style.save_png(surf, os.path.join(out, COMMON, "popupBg.png"))

    w, h = 500, 90
    surf, ctx = style.canvas(w, h)
    style.button(ctx, 8, 6, w - 16, h - 18, r=(h - 18) / 2, fill=style.BLUE)
    style.save_png(surf, os.path.join(out, COMMON, "popupTitle.png"))

    w, h = 580, 110
    surf, ctx = style.canvas(w, h)
    style.button(ctx, 8, 6, w - 16, h - 20, r=26, fill=style.mix(style.BLUE, style.LIGHT_BLUE, 0.2))
    style.save_png(surf, os.path.join(out, COMMON, "popupRect.png"))

    w = 112
    surf, ctx = style.canvas(w, w)
    style.circle(ctx, w / 2, w / 2 - 3, w * 0.42, style.BLUE, shadow=True)
    style.ring(ctx, w / 2, w / 2 - 3, w * 0.42 - 2, 4, style.WHITE)
    style.cross_mark(ctx, w / 2, w / 2 - 3, w * 0.5, style.WHITE, 8)
    style.save_png(surf, os.path.join(out, COMMON, "cancelBtn.png"))


# ------------------------------------------------------------- flow chart

FC_W, FC_H = 2000, 1250
FC_TEXT = 29  # px: about 10 content units when the chart fits the screen
# Darker shades where a colour carries text on white (at least 4.5:1) or white text on it.
GREEN_TEXT = style.darken_to(style.GREEN, style.WHITE)
RED_TEXT = style.darken_to(style.RED, style.WHITE)


def _fc_box(ctx, x, y, w, h, colour, number, title, lines, icon=None, family=style.FONT):
    style.panel(ctx, x, y, w, h, r=28, fill=style.WHITE, border=colour, border_width=5)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x, y, w, 76, 28), colour)
    style.fill_path(ctx, lambda c: c.rectangle(x, y + 48, w, 28), colour)
    style.circle(ctx, x + 44, y + 38, 24, style.WHITE)
    style.text(ctx, str(number), x + 44, y + 38, 30, style.darken_to(colour, style.WHITE),
               bold=True)
    size = style.fit_text_size(ctx, title, 36, w - 100, bold=True, family=family)
    style.text(ctx, title, x + 80, y + 38, size, style.text_on(colour), bold=True,
               align="left", family=family)
    yy = y + 118
    for line in lines:
        yy += style.text_block(ctx, line, x + 28, yy, FC_TEXT, w - 56, style.INK, align="left",
                               family=family) + 6
    # The icon only where the text leaves room for it, so it never covers a word.
    if icon and yy + 70 < y + h:
        icon(ctx, x + w - 70, y + h - 60)


def _icon_warning(ctx, cx, cy):
    ctx.new_path()
    ctx.move_to(cx, cy - 42)
    ctx.line_to(cx + 46, cy + 36)
    ctx.line_to(cx - 46, cy + 36)
    ctx.close_path()
    style.set_colour(ctx, style.AMBER)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(10)
    ctx.fill_preserve()
    ctx.stroke()
    style.text(ctx, "!", cx, cy + 8, 50, style.text_on(style.AMBER), bold=True)


def _icon_shoulder(ctx, cx, cy):
    style.circle(ctx, cx, cy, 44, style.SKY)
    ctx.save()
    ctx.new_path()
    style.circle_path(ctx, cx, cy, 44)
    ctx.clip()
    u = 15
    outfit = figure.Outfit(style.LIGHT_BLUE, sleeves="short")
    figure.person(ctx, u, (cx - 4, cy - 14 + u * (figure.NECK + figure.TORSO)), 0.0, outfit, 1,
                  "front", eyes="closed", layer="body", legs_hidden=True)
    shoulder = (cx - 4 + figure.SHOULDER_HALF * u, cy - 14 + u * figure.NECK)
    wrist = (shoulder[0] + 12, shoulder[1] - 8)
    figure.forearm(ctx, u * 0.8, (cx + 64, cy - 26), wrist, figure.RESCUER, hand_kind=None)
    figure.hand(ctx, wrist, 245, u * 0.8, style.SKIN_DARK, "open")
    ctx.restore()


def _icon_phone(ctx, cx, cy):
    style.phone(ctx, cx, cy, 44, 76, angle=-10, shadow=False)


def _icon_breath(ctx, cx, cy):
    style.circle(ctx, cx, cy, 44, style.SKY)
    for i in range(3):
        ctx.new_path()
        ctx.arc(cx - 20, cy, 18 + i * 14, -0.6, 0.6)
        style.set_colour(ctx, style.LIGHT_BLUE if i else style.BLUE)
        ctx.set_line_width(6)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()


def _icon_hands(ctx, cx, cy):
    style.circle(ctx, cx, cy, 44, style.with_alpha(style.RED, 0.15))
    u = 26
    figure.hand_from_above(ctx, (cx + 3, cy + 34), 0, u, style.darker(style.SKIN, 0.04), 1)
    figure.hand_from_above(ctx, (cx - 3, cy + 36), 4, u, style.SKIN, -1)
    style.arrow(ctx, cx + 34, cy - 40, cx + 34, cy - 10, 6, style.RED, head=16)


def _icon_breaths(ctx, cx, cy):
    style.circle(ctx, cx, cy, 44, style.SKY)
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, cy + 4, 30, 22), style.GREY_LIGHT)
    style.stroke_path(ctx, lambda c: style.ellipse_path(c, cx, cy + 4, 30, 22), style.BLUE, 5)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 7, cy - 34, 14, 20, 5),
                    style.BLUE)


def _icon_aed(ctx, cx, cy):
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 44, cy - 36, 88, 72, 14),
                    style.GREEN)
    style.heart(ctx, cx, cy, 46, style.WHITE, shine=False)
    style.lightning_icon(ctx, cx, cy, 30, style.GREEN)


def _fc_arrow(ctx, pts, colour=style.INK):
    style.limb(ctx, pts[:-1] + [pts[-1]], 6, colour) if len(pts) > 2 else None
    a, b = pts[-2], pts[-1]
    style.arrow(ctx, a[0], a[1], b[0], b[1], 6, colour, head=22)


# Every text of the chart, per language; the English one is the chart the app names.
FLOWCHART_TEXT = {
    "en": {
        "title": "Adult Basic Life Support",
        "subtitle": "Follow the steps in order",
        "boxes": [
            ("SAFETY", ["Make sure the scene is safe for you, bystanders and the person."]),
            ("RESPONSE", ["Tap the shoulders and shout: \"Are you all right?\""]),
            ("CALL FOR HELP", ["Call the emergency number, phone on speaker.",
                               "Send someone to fetch an AED."]),
            ("CHECK BREATHING", ["Open the airway: head tilt, chin lift.",
                                 "Look, listen and feel for no more than 10 seconds."]),
            ("30 COMPRESSIONS", ["Hands in the centre of the chest, arms straight.",
                                 "5-6 cm deep, 100-120 a minute; let the chest come back up."]),
            ("2 RESCUE BREATHS", ["Head tilt, chin lift; watch the chest rise.",
                                  "Then straight back to 30 compressions."]),
            ("AED", ["Switch it on as soon as it arrives and follow its prompts.",
                     "Keep going until help takes over."]),
        ],
        "question": ("Breathing", "normally?"),
        "yes": "YES",
        "no": "NO",
        "recovery": "Put in the recovery position. Keep checking breathing until help arrives.",
        "repeat": "Repeat 30:2 without stopping",
        "pauses": "Keep any pause under 10 seconds.",
    },
    "zh-Hant": {
        "title": "成人基本生命支援",
        "subtitle": "按次序進行每個步驟",
        "boxes": [
            ("安全", ["確保現場對你、旁人及患者都安全。"]),
            ("反應", ["拍打患者雙肩並大聲問：「你還好嗎？」"]),
            ("求助", ["致電緊急電話，開啟免提。", "請人盡快取來 AED。"]),
            ("檢查呼吸", ["壓額抬頦，打開氣道。", "觀察是否正常呼吸，不可超過 10 秒。"]),
            ("30 次胸外按壓", ["雙手放在胸口中央，雙臂伸直。",
                            "深 5 至 6 厘米，每分鐘 100 至 120 次；每次讓胸口完全回彈。"]),
            ("2 次人工呼吸", ["壓額抬頦，看見胸部升起。", "然後立即回到 30 次按壓。"]),
            ("AED", ["AED 一到即開啟，按語音指示操作。", "持續進行，直至救援人員接手。"]),
        ],
        "question": ("呼吸", "正常？"),
        "yes": "是",
        "no": "否",
        "recovery": "擺放復原臥式，持續觀察呼吸，直至救援人員到達。",
        "repeat": "不停重複 30:2",
        "pauses": "每次停頓不超過 10 秒。",
    },
    "zh-Hans": {
        "title": "成人基础生命支持",
        "subtitle": "按顺序进行每个步骤",
        "boxes": [
            ("安全", ["确保现场对你、旁人及患者都安全。"]),
            ("反应", ["拍打患者双肩并大声问：“你还好吗？”"]),
            ("求助", ["拨打急救电话，开启免提。", "请人尽快取来 AED。"]),
            ("检查呼吸", ["仰头抬颏，打开气道。", "观察是否正常呼吸，不可超过 10 秒。"]),
            ("30 次胸外按压", ["双手放在胸部中央，双臂伸直。",
                            "深 5 至 6 厘米，每分钟 100 至 120 次；每次让胸部完全回弹。"]),
            ("2 次人工呼吸", ["仰头抬颏，看到胸部升起。", "然后立即回到 30 次按压。"]),
            ("AED", ["AED 一到即打开，按语音提示操作。", "持续进行，直至救援人员接手。"]),
        ],
        "question": ("呼吸", "正常？"),
        "yes": "是",
        "no": "否",
        "recovery": "摆放复原体位，持续观察呼吸，直至救援人员到达。",
        "repeat": "不停重复 30:2",
        "pauses": "每次停顿不超过 10 秒。",
    },
}


def flowchart(out, language="en"):
    words = FLOWCHART_TEXT[language]
    family = style.family_for(language)

    def say(s, x, y, size, colour, bold=False, align="center"):
        style.text(ctx, s, x, y, size, colour, bold, align, family)

    surf, ctx = style.canvas(FC_W, FC_H, style.WHITE)
    style.fill_path(ctx, lambda c: c.rectangle(0, 0, FC_W, 110), style.BLUE)
    say(words["title"], 60, 55, 56, style.WHITE, bold=True, align="left")
    # Left of the middle: the image viewer's close button sits over the top right corner.
    say(words["subtitle"], 860, 57, 32, style.WHITE, align="left")
    bw, bh = 430, 360
    gap = (FC_W - 120 - 4 * bw) / 3
    row1, row2 = 145, 705
    xs = [60 + i * (bw + gap) for i in range(4)]
    boxes = words["boxes"]
    colours = [style.AMBER, style.BLUE, style.BLUE, style.BLUE, RED_TEXT, RED_TEXT, style.GREEN]
    icons = [_icon_warning, _icon_shoulder, _icon_phone, _icon_breath, _icon_hands,
             _icon_breaths, _icon_aed]

    def box(k, x, y):
        _fc_box(ctx, x, y, bw, bh, colours[k], k + 1, boxes[k][0], boxes[k][1], icons[k],
                family)

    for k in range(4):
        box(k, xs[k], row1)
    cy1 = row1 + bh / 2
    for i in range(3):
        _fc_arrow(ctx, [(xs[i] + bw + 8, cy1), (xs[i + 1] - 10, cy1)])

    # The decision under step 4.
    dx, dy = xs[3] + bw / 2, row1 + bh + 100
    ctx.new_path()
    ctx.move_to(dx, dy - 66)
    ctx.line_to(dx + 190, dy)
    ctx.line_to(dx, dy + 66)
    ctx.line_to(dx - 190, dy)
    ctx.close_path()
    style.set_colour(ctx, style.AMBER)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(14)
    ctx.fill_preserve()
    ctx.stroke()
    say(words["question"][0], dx, dy - 18, 34, style.text_on(style.AMBER), bold=True)
    say(words["question"][1], dx, dy + 20, 34, style.text_on(style.AMBER), bold=True)
    _fc_arrow(ctx, [(dx, row1 + bh + 8), (dx, dy - 76)])

    # Yes: recovery position, under the decision.
    ybx, yby, ybw, ybh = xs[3] + 15, row2 + 60, bw - 30, 220
    _fc_arrow(ctx, [(dx, dy + 76), (dx, yby - 12)], style.GREEN)
    say(words["yes"], dx + 24, (dy + 76 + yby) / 2, 30, GREEN_TEXT, bold=True, align="left")
    style.panel(ctx, ybx, yby, ybw, ybh, r=24, fill=style.mix(style.GREEN, style.WHITE, 0.88),
                border=style.GREEN, border_width=5, shadow=False)
    style.text_block(ctx, words["recovery"], ybx + ybw / 2, yby + 50, FC_TEXT, ybw - 40,
                     style.INK, family=family)

    # No: the CPR row, right to left.
    xs2 = [xs[2], xs[1], xs[0]]
    nx = xs2[0] + bw / 2
    style.limb(ctx, [(dx - 200, dy), (nx, dy)], 6, style.RED)
    _fc_arrow(ctx, [(nx, dy), (nx, row2 - 12)], style.RED)
    say(words["no"], (dx - 200 + nx) / 2 + 60, dy - 28, 30, RED_TEXT, bold=True)
    for k in range(4, 7):
        box(k, xs2[k - 4], row2)
    cy2 = row2 + bh / 2
    _fc_arrow(ctx, [(xs2[0] - 8, cy2), (xs2[1] + bw + 10, cy2)], style.RED)
    _fc_arrow(ctx, [(xs2[1] - 8, cy2), (xs2[2] + bw + 10, cy2)], style.RED)
    # The loop back from the breaths to the compressions.
    ly = row2 + bh + 50
    x6, x5 = xs2[1] + bw / 2, xs2[0] + bw / 2
    style.limb(ctx, [(x6, row2 + bh + 8), (x6, ly), (x5, ly)], 6, style.RED)
    style.arrow(ctx, x5, ly, x5, row2 + bh + 12, 6, style.RED, head=22)
    say(words["repeat"], (x5 + x6) / 2, ly + 50, 30, RED_TEXT, bold=True)
    say(words["pauses"], xs2[2] + bw / 2, ly + 50, FC_TEXT, style.INK)
    style.save_jpg(surf, os.path.join(out, COMMON, localised_name("flowchart.jpg", language)),
                   quality=88)


def generate(out_dir):
    app_background(out_dir)
    splash_background(out_dir)
    for language in style.LANGUAGES:
        splash_text(out_dir, language)
    menu_background(out_dir)
    menu_window(out_dir)
    guide_window(out_dir)
    for language in style.LANGUAGES:
        menu_title(out_dir, language)
    icon_guide(out_dir)
    icon_quest(out_dir)
    icon_meter(out_dir)
    icon_flow_chart(out_dir)
    icon_video(out_dir)
    icon_tnc(out_dir)
    icon_history(out_dir)
    home_button(out_dir)
    app_icon(out_dir)
    web_icons(out_dir)
    doctor_sheet(out_dir)
    popup_pictures(out_dir)
    for language in style.LANGUAGES:
        flowchart(out_dir, language)
