"""Pictures of the CPR meter: the measuring scene (panel, title bar, buttons, the nurse and
the pushing hand, the character with the hands on its chest, the graph grid, the clock) and
the result scene (verdict, panel switch, the badges' rings, icons and marks, and the chart
background).

The meter's texts are white with a glow, so the panel is deep blue and every surface a text
or a trace lies on is dark enough for white; the graph grid and the chart background look
like a monitor screen, so a trace in any of the palette's colours shows on them. Pictures
carry no words: the screens put their localised texts on top. Sizes are the ones listed in
manifest.json, about twice the size the screens show them at.
"""
import math
import os

import cairo

import figure
import style

CPR = os.path.join("Images", "Cpr")

MONITOR = style.mix(style.INK, style.BLUE_DARK, 0.35)  # graph background
GRID_LINE = style.with_alpha(style.LIGHT_BLUE, 0.22)
GRID_MAJOR = style.with_alpha(style.LIGHT_BLUE, 0.55)
GRID_STEP = 40  # px between grid lines

# Both overlays (play_push_hand.png over play_char.png) share one canvas so the screen can
# put them at the same place; this is the chest point the hands press on, in that canvas.
CHAR_W, CHAR_H = 400, 440
CHEST = (200, 222)


def _path(name, out):
    return os.path.join(out, CPR, name)


# ------------------------------------------------------------------- frame


def panel(out):
    w, h = 1300, 720
    surf, ctx = style.canvas(w, h)
    m = 14
    path = lambda c: style.rounded_rect_path(c, m, m, w - 2 * m, h - 2 * m, 44)
    style.soft_shadow(ctx, path, dy=6, spread=8, alpha=0.14)
    style.gradient_fill(ctx, path, style.mix(style.BLUE, style.LIGHT_BLUE, 0.12), style.BLUE_DARK,
                        m, h - m)
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, m + 6, m + 6, w - 2 * m - 12,
                                                     h - 2 * m - 12, 40),
                  style.with_alpha(style.WHITE, 0.35), 3)
    style.save_png(surf, _path("bg.png", out))


def title_bar(out):
    w, h = 640, 84
    surf, ctx = style.canvas(w, h)
    style.button(ctx, 6, 4, w - 12, h - 14, r=(h - 14) / 2, fill=style.mix(style.BLUE,
                                                                           style.LIGHT_BLUE, 0.45))
    style.save_png(surf, _path("start_title_bg.png", out))


def home(out):
    w = 120
    surf, ctx = style.canvas(w, w)
    style.home_tile(ctx, w)
    style.save_png(surf, _path("home.png", out))


def start_button(out):
    w, h = 320, 96
    surf, ctx = style.canvas(w, h)
    path = lambda c: style.rounded_rect_path(c, 8, 6, w - 16, h - 20, (h - 20) / 2)
    style.soft_shadow(ctx, path, dy=4, spread=5, alpha=0.18)
    style.gradient_fill(ctx, path, style.LIGHT_BLUE, style.mix(style.BLUE, style.LIGHT_BLUE, 0.25),
                        6, h - 14)
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, 9.5, 7.5, w - 19, h - 23,
                                                     (h - 23) / 2), style.WHITE, 3)
    style.save_png(surf, _path("btn_bg.png", out))


def clock(out):
    w = 80
    surf, ctx = style.canvas(w, w)
    style.clock_icon(ctx, w / 2, w / 2 - 1, w * 0.42, face=style.WHITE, rim=style.LIGHT_BLUE,
                     minutes=10,
                 seconds=30)
    style.save_png(surf, _path("clock.png", out))


# --------------------------------------------------------------- start page


NURSE_U = 37.0  # head radius of the start page's nurse


def nurse(out):
    """A nurse standing at ease (the figure model from the front), her left hand open towards
    the push icon to her right."""
    w, h = 420, 560
    surf, ctx = style.canvas(w, h)
    u = NURSE_U
    x, feet = 160.0, 540.0
    style.fill_path(ctx, lambda c: style.ellipse_path(c, x, feet + 4, 110, 14), (0, 0, 0, 0.12))
    outfit = figure.Outfit(style.TEAL, trousers=style.TEAL_DARK, shoes=style.WHITE,
                           hair_style="bun")
    presenting = figure.Limb(angles=(150, 75), end_angle=75)
    j = figure.standing(ctx, u, x, feet, outfit, 1, "front", mouth="smile",
                        arms=(presenting, None))
    sh_x, sh_y = j["shoulder"]
    hx, hy = j["head"]
    # White collar and a pocket with a red cross.
    style.fill_polygon(ctx, [(sh_x - 0.5 * u, sh_y - 0.05 * u), (sh_x, sh_y + 0.75 * u),
                             (sh_x + 0.5 * u, sh_y - 0.05 * u)], style.WHITE)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, sh_x - 1.0 * u, sh_y + 1.2 * u,
                                                           0.6 * u, 0.55 * u, 0.1 * u),
                    style.with_alpha(style.WHITE, 0.85))
    style.fill_path(ctx, lambda c: c.rectangle(sh_x - 0.75 * u, sh_y + 1.28 * u, 0.1 * u,
                                               0.38 * u), style.RED)
    style.fill_path(ctx, lambda c: c.rectangle(sh_x - 0.89 * u, sh_y + 1.42 * u, 0.38 * u,
                                               0.1 * u), style.RED)
    # The white cap with its red cross.
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, hx - 0.75 * u, hy - 1.42 * u,
                                                           1.5 * u, 0.6 * u, 0.2 * u),
                    style.WHITE)
    style.fill_path(ctx, lambda c: c.rectangle(hx - 0.06 * u, hy - 1.32 * u, 0.12 * u, 0.42 * u),
                    style.RED)
    style.fill_path(ctx, lambda c: c.rectangle(hx - 0.21 * u, hy - 1.17 * u, 0.42 * u, 0.12 * u),
                    style.RED)
    for dx in (-0.5, 0.5):
        style.circle(ctx, hx + dx * u, hy + 0.3 * u, 0.13 * u, style.with_alpha(style.RED, 0.18))
    style.save_png(surf, _path("start_nurse.png", out))


def push_icon(out):
    """A phone held flat on the centre of a chest, with the push direction above it; the
    pulsing hand lies over its lower part."""
    w = 300
    surf, ctx = style.canvas(w, w)
    c = w / 2
    style.circle(ctx, c, c - 3, w * 0.45, style.WHITE, shadow=True)
    ctx.save()
    ctx.new_path()
    style.circle_path(ctx, c, c - 3, w * 0.45)
    ctx.clip()
    # Chest: the shirt's curve across the lower half.
    ctx.new_path()
    ctx.move_to(0, w * 0.72)
    ctx.curve_to(w * 0.3, w * 0.6, w * 0.7, w * 0.6, w, w * 0.72)
    ctx.line_to(w, w)
    ctx.line_to(0, w)
    ctx.close_path()
    style.set_colour(ctx, style.LIGHT_BLUE)
    ctx.fill()
    ctx.restore()
    style.phone(ctx, c, w * 0.62, w * 0.2, w * 0.34, angle=90, screen=style.SKY)
    for i in range(3):
        style.chevron(ctx, c, w * 0.14 + i * w * 0.085, w * 0.16, style.with_alpha(style.RED,
                                                                                   0.45 + 0.25 * i),
                  "down", w * 0.03)
    style.save_png(surf, _path("push_icon.png", out))


def start_push_hand(out):
    w = 160
    surf, ctx = style.canvas(w, w)
    path = lambda c: style.ellipse_path(c, w / 2 + 4, w * 0.5, w * 0.27, w * 0.33)
    style.soft_shadow(ctx, path, dy=6, spread=8, alpha=0.14)
    u, x = w * 0.4, w * 0.53
    figure.segment(ctx, (x, w * 0.72), (x, w * 0.68), (0.3, 0.33), style.SKIN, u)
    figure.hand_from_above(ctx, (x, w * 0.68), 0, u, style.SKIN, spread=0.6)
    style.save_png(surf, _path("start_push_hand.png", out))


# ------------------------------------------------------------ measuring page


def _card(ctx, w, h, fill, border=None):
    m = 10
    style.panel(ctx, m, m * 0.7, w - 2 * m, h - 2 * m, r=34, fill=fill, border=border,
            border_width=3)


def play_char(out):
    """The person being helped, lying on the back, seen from above on a soft mat, head at
    the top (the figure model from the front); the faint ring marks the centre of the chest,
    where the hands go."""
    surf, ctx = style.canvas(CHAR_W, CHAR_H)
    _card(ctx, CHAR_W, CHAR_H, style.SKY, style.with_alpha(style.WHITE, 0.9))
    u = ABOVE_U
    ctx.save()
    ctx.new_path()
    style.rounded_rect_path(ctx, 10, 7, CHAR_W - 20, CHAR_H - 20, 34)
    ctx.clip()
    hip = (CHEST[0], CHEST[1] + figure.CHEST_AT * figure.TORSO * u)
    outfit = figure.Outfit(style.LIGHT_BLUE, trousers=style.INK, sleeves="short")
    figure.person(ctx, u, hip, 0.0, outfit, 1, "front", eyes="closed",
                  arms=(figure.Limb(angles=(172, 178)), figure.Limb(angles=(188, 182))))
    ctx.restore()
    style.ring(ctx, CHEST[0], CHEST[1], 34, 3, style.with_alpha(style.WHITE, 0.8))
    style.save_png(surf, _path("play_char.png", out))


HANDS_U = 62.0  # head radius of the rescuer whose hands lie on the chest, seen from above
ABOVE_U = 50.0  # head radius of the person seen from above on the measuring page


def play_push_hand(out):
    """Both hands stacked on the centre of the chest, seen from above: the rescuer kneels at
    the person's side (the right of the picture), arms straight, fingers across the chest;
    drawn on the character's canvas so both pictures share one position."""
    surf, ctx = style.canvas(CHAR_W, CHAR_H)
    x, y = CHEST
    sleeve = style.TEAL
    style.soft_shadow(ctx, lambda c: style.ellipse_path(c, x + 4, y, 46, 40), dy=6, spread=8,
                  alpha=0.18)
    ctx.save()
    ctx.new_path()
    style.rounded_rect_path(ctx, 10, 7, CHAR_W - 20, CHAR_H - 20, 34)  # the character's card
    ctx.clip()
    u = HANDS_U
    # The rescuer's forearms, sleeved, from beyond the right edge to the two wrists; the lower
    # hand's heel is on the breastbone, the upper hand over it, fingers lifted off the ribs.
    lower, upper = (x + 0.9 * u, y + 0.14 * u), (x + 0.95 * u, y - 0.06 * u)
    outfit = figure.Outfit(sleeve, stripe=None)
    figure.forearm(ctx, u, (CHAR_W + 40, y + 1.6 * u), lower, outfit, hand_kind=None)
    figure.hand_from_above(ctx, lower, -90, u, style.darker(style.SKIN, 0.04), side=1)
    ctx.restore()
    ctx.save()
    ctx.new_path()
    style.rounded_rect_path(ctx, 10, 7, CHAR_W - 20, CHAR_H - 20, 34)
    ctx.clip()
    figure.forearm(ctx, u, (CHAR_W + 40, y - 1.4 * u), upper, outfit, hand_kind=None)
    ctx.restore()
    figure.hand_from_above(ctx, upper, -86, u, style.SKIN, side=-1)
    style.save_png(surf, _path("play_push_hand.png", out))


def _monitor_grid(ctx, w, h, centre_line=True):
    m = 10
    rect = lambda c: style.rounded_rect_path(c, m, m * 0.7, w - 2 * m, h - 2 * m, 30)
    style.soft_shadow(ctx, rect, dy=5, spread=6, alpha=0.16)
    style.fill_path(ctx, rect, MONITOR)
    ctx.save()
    ctx.new_path()
    rect(ctx)
    ctx.clip()
    cy = h / 2
    # Lines run from the centre line outwards so the centre is always on a line.
    k = 0
    while cy + k * GRID_STEP < h:
        for y in {cy + k * GRID_STEP, cy - k * GRID_STEP}:
            style.limb(ctx, [(0, y), (w, y)], 1.5, GRID_LINE)
        k += 1
    x = m + GRID_STEP
    while x < w:
        style.limb(ctx, [(x, 0), (x, h)], 1.5, GRID_LINE)
        x += GRID_STEP
    if centre_line:
        style.limb(ctx, [(0, cy), (w, cy)], 3, GRID_MAJOR)
    ctx.restore()
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, m + 1.5, m * 0.7 + 1.5,
                                                             w - 2 * m - 3,
                                                     h - 2 * m - 3, 28),
                  style.with_alpha(style.WHITE, 0.55), 3)


def play_grid(out):
    w, h = 760, 440
    surf, ctx = style.canvas(w, h)
    _monitor_grid(ctx, w, h)
    style.save_png(surf, _path("play_grid_group.png", out))


# -------------------------------------------------------------- result page


def verdict(out):
    w, h = 560, 120
    surf, ctx = style.canvas(w, h)
    path = lambda c: style.rounded_rect_path(c, 6, 6, w - 12, h - 16, (h - 16) / 2)
    style.soft_shadow(ctx, path, dy=4, spread=5, alpha=0.14)
    style.fill_path(ctx, path, style.with_alpha(style.WHITE, 0.22))
    style.stroke_path(ctx, path, style.with_alpha(style.WHITE, 0.7), 3)
    style.save_png(surf, _path("score_bg.png", out))

    for name, colour, mark in (("total_result_pass.png", style.GREEN, "tick"),
                               ("total_result_fail.png", style.RED, "cross")):
        w, h = 520, 100
        surf, ctx = style.canvas(w, h)
        style.button(ctx, 6, 4, w - 12, h - 14, r=(h - 14) / 2, fill=colour)
        cy = (h - 10) / 2
        style.circle(ctx, w / 2, cy, 34, style.WHITE)
        if mark == "tick":
            style.tick_mark(ctx, w / 2, cy, 46, style.GREEN, 9)
            for dx in (-1, 1):
                for i, r in enumerate((15, 11)):
                    style.star(ctx, w / 2 + dx * (90 + i * 56), cy, r,
                               style.with_alpha(style.WHITE, 0.95), r * 0.2)
        else:
            style.cross_mark(ctx, w / 2, cy, 44, style.RED, 9)
            for dx in (-1, 1):
                for i in range(2):
                    style.circle(ctx, w / 2 + dx * (90 + i * 50), cy, 8 - i * 2,
                             style.with_alpha(style.WHITE, 0.7))
        style.save_png(surf, _path(name, out))



def segment(out):
    w, h = 300, 76
    surf, ctx = style.canvas(w, h)
    path = lambda c: style.rounded_rect_path(c, 4, 4, w - 8, h - 12, (h - 12) / 2)
    style.soft_shadow(ctx, path, dy=3, spread=4, alpha=0.14)
    style.fill_path(ctx, path, style.with_alpha(style.BLUE_DARK, 0.6))
    style.stroke_path(ctx, path, style.with_alpha(style.WHITE, 0.6), 2.5)
    style.save_png(surf, _path("segment_btn_bg.png", out))

    def detail_glyph(ctx, cx, cy, colour):
        for dx in (-1, 1):
            for dy in (-1, 1):
                style.ring(ctx, cx + dx * 11, cy + dy * 10, 7, 3.5, colour)

    def chart_glyph(ctx, cx, cy, colour):
        style.limb(ctx, [(cx - 20, cy - 18), (cx - 20, cy + 16), (cx + 22, cy + 16)], 3.5, colour)
        style.limb(ctx, [(cx - 14, cy + 6), (cx - 4, cy - 8), (cx + 4, cy + 2), (cx + 18, cy - 14)],
               4, colour)

    for base, glyph in (("detail", detail_glyph), ("chart", chart_glyph)):
        for state in ("off", "on"):
            w, h = 140, 64
            surf, ctx = style.canvas(w, h)
            cy = (h - 4) / 2
            if state == "on":
                style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 6, 6, w - 12, h - 16,
                                                               (h - 16) / 2), style.WHITE)
                glyph(ctx, w / 2, cy - 1, style.BLUE)
            else:
                glyph(ctx, w / 2, cy - 1, style.with_alpha(style.WHITE, 0.85))
            style.save_png(surf, _path(f"{base}_{state}.png", out))


def badge_icons(out):
    """White glyphs that sit in the badges' small green or red discs."""
    w = 64
    c = w / 2
    white = style.WHITE

    def save(name, draw):
        surf, ctx = style.canvas(w, w)
        draw(ctx)
        style.save_png(surf, _path(name, out))

    def rate(ctx):  # a gauge with its needle in the target zone
        ctx.new_path()
        ctx.arc(c, c + 8, 22, math.pi, 2 * math.pi)
        style.set_colour(ctx, white)
        ctx.set_line_width(6)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
        a = math.radians(-60)
        style.limb(ctx, [(c, c + 8), (c + math.cos(a) * 17, c + 8 + math.sin(a) * 17)], 5, white)
        style.circle(ctx, c, c + 8, 5, white)

    def pause(ctx):  # an hourglass
        ctx.new_path()
        ctx.move_to(c - 14, c - 20)
        ctx.line_to(c + 14, c - 20)
        ctx.line_to(c + 2, c)
        ctx.line_to(c + 14, c + 20)
        ctx.line_to(c - 14, c + 20)
        ctx.line_to(c - 2, c)
        ctx.close_path()
        style.set_colour(ctx, white)
        ctx.set_line_width(4)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke()
        style.limb(ctx, [(c - 18, c - 22), (c + 18, c - 22)], 5, white)
        style.limb(ctx, [(c - 18, c + 22), (c + 18, c + 22)], 5, white)
        ctx.new_path()
        ctx.move_to(c - 8, c + 17)
        ctx.line_to(c + 8, c + 17)
        ctx.line_to(c, c + 8)
        ctx.close_path()
        ctx.fill()

    def recoil_pass(ctx):  # the chest comes all the way back up to the line
        style.limb(ctx, [(c - 20, c - 20), (c + 20, c - 20)], 5, white)
        style.arrow(ctx, c, c + 22, c, c - 13, 6, white, head=16)

    def recoil_fail(ctx):  # it stops short of the line
        style.limb(ctx, [(c - 20, c - 20), (c + 20, c - 20)], 5, white)
        for x in (c - 9, c + 9):
            style.limb(ctx, [(x, c - 12), (x, c - 8)], 3, white)
        style.arrow(ctx, c, c + 22, c, c + 2, 6, white, head=16)

    def depth(ctx):  # a push down against a ruler
        for i in range(5):
            y = c - 18 + i * 9
            style.limb(ctx, [(c + 10, y), (c + (22 if i % 2 == 0 else 17), y)], 3, white)
        style.limb(ctx, [(c + 10, c - 20), (c + 10, c + 20)], 3, white)
        style.arrow(ctx, c - 8, c - 22, c - 8, c + 20, 6, white, head=16)

    save("result_min.png", rate)
    save("result_fulltime.png", pause)
    save("result_pass.png", recoil_pass)
    save("result_fail.png", recoil_fail)
    save("result_depth.png", depth)


def score_ring(out):
    w = 240
    surf, ctx = style.canvas(w, w)
    c = w / 2
    style.circle(ctx, c, c - 3, w * 0.44, style.WHITE, shadow=True)
    style.ring(ctx, c, c - 3, w * 0.44 - 9, 14, style.LIGHT_BLUE)
    style.ring(ctx, c, c - 3, w * 0.44 - 22, 3, style.with_alpha(style.LIGHT_BLUE, 0.35))
    style.save_png(surf, _path("score_circle.png", out))


def marks(out):
    w = 56
    for name, colour, mark in (("tick.png", style.GREEN, "tick"), ("close.png", style.RED,
                                                                   "cross")):
        surf, ctx = style.canvas(w, w)
        style.circle(ctx, w / 2, w / 2 - 1, w * 0.42, colour, shadow=True)
        style.ring(ctx, w / 2, w / 2 - 1, w * 0.42 - 1.5, 3, style.WHITE)
        if mark == "tick":
            style.tick_mark(ctx, w / 2, w / 2 - 1, w * 0.5, style.WHITE, 5)
        else:
            style.cross_mark(ctx, w / 2, w / 2 - 1, w * 0.5, style.WHITE, 5)
        style.save_png(surf, _path(name, out))


def chart_background(out):
    w, h = 1140, 440
    surf, ctx = style.canvas(w, h)
    _monitor_grid(ctx, w, h)
    style.save_png(surf, _path("result_grid_map_bg.png", out))


def generate(out_dir):
    panel(out_dir)
    title_bar(out_dir)
    home(out_dir)
    start_button(out_dir)
    clock(out_dir)
    nurse(out_dir)
    push_icon(out_dir)
    start_push_hand(out_dir)
    play_char(out_dir)
    play_push_hand(out_dir)
    play_grid(out_dir)
    verdict(out_dir)
    segment(out_dir)
    badge_icons(out_dir)
    score_ring(out_dir)
    marks(out_dir)
    chart_background(out_dir)
