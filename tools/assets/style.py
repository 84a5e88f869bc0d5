"""The house style shared by every picture of the app.

One palette and one set of drawing helpers, so that the shell, the meter, the
guide and the quest look like one app: flat vector shapes, soft rounded
corners, thin ink lines (2-3 px at 1x), gentle drop shadows (8-15 % black,
offset down) and plenty of white space.

All helpers draw on a cairo context in the context's current user space, so a
module may scale the context and draw in its own unit grid. Colours are RGB or
RGBA tuples of fractions (0..1). Nothing here is random and nothing reads the
clock: the same call always draws the same pixels.

A helper, once there, keeps drawing what it draws, because several area modules
(shell, cpr, guide, quest) rely on it; one that no module calls any more goes.
"""
import math
import os
import subprocess
import tempfile

import cairo


# ------------------------------------------------------------------ palette


def rgb(r, g, b, a=None):
    """A colour from 0-255 components (alpha as a fraction)."""
    if a is None:
        return (r / 255.0, g / 255.0, b / 255.0)
    return (r / 255.0, g / 255.0, b / 255.0, a)


def with_alpha(colour, a):
    return (colour[0], colour[1], colour[2], a)


def mix(c1, c2, t):
    """Blend from c1 (t=0) to c2 (t=1); RGB only."""
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(3))


def lighter(colour, t=0.25):
    return mix(colour, WHITE, t)


def darker(colour, t=0.2):
    return mix(colour, (0.0, 0.0, 0.0), t)


def luminance(colour):
    """Relative luminance of an sRGB colour (WCAG 2)."""
    def lin(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(c1, c2):
    """WCAG contrast ratio of two opaque colours, 1 to 21."""
    l1, l2 = sorted((luminance(c1), luminance(c2)), reverse=True)
    return (l1 + 0.05) / (l2 + 0.05)


TEXT_CONTRAST = 4.5  # the least contrast of any text in a picture with what lies behind it


def darken_to(colour, against, ratio=TEXT_CONTRAST):
    """The colour, darkened in small steps until it reaches `ratio` against `against`:
    the readable shade of a hue for text on a light ground, or for a ground under white."""
    t = 0.0
    shade = tuple(colour[:3])
    while contrast_ratio(shade, against) < ratio and t < 1.0:
        t += 0.02
        shade = darker(colour, t)
    return shade


def text_on(ground):
    """White or ink, whichever reads on the ground (white where both would)."""
    return WHITE if contrast_ratio(WHITE, ground) >= TEXT_CONTRAST else INK


BLUE = rgb(28, 56, 197)  # deep theme blue
LIGHT_BLUE = rgb(102, 178, 255)
SKY = rgb(234, 244, 255)  # background sky
WHITE = (1.0, 1.0, 1.0)
INK = rgb(31, 42, 68)  # text and thin lines
RED = rgb(229, 57, 53)  # hearts, alerts, emphasis
GREEN = rgb(46, 173, 107)  # success
AMBER = rgb(245, 166, 35)  # warning
SKIN = rgb(242, 198, 160)
SKIN_DARK = rgb(201, 142, 107)
HAIR = rgb(59, 42, 32)
TEAL = rgb(43, 179, 168)  # medic uniform

# Shades for depth inside one object; never a new hue.
BLUE_DARK = darker(BLUE, 0.25)
BLUE_MID = mix(BLUE, LIGHT_BLUE, 0.5)
TEAL_DARK = darker(TEAL, 0.22)
GREY = rgb(200, 208, 222)
GREY_LIGHT = rgb(226, 232, 242)
GREY_DARK = rgb(120, 132, 155)
FLOOR = rgb(214, 230, 248)
SKIN_SHADE = darker(SKIN, 0.12)
SKIN_DARK_SHADE = darker(SKIN_DARK, 0.12)

FONT = "DejaVu Sans"
FONT_CJK = "WenQuanYi Micro Hei"  # Debian's fonts-wqy-microhei, also the app's Chinese font
CAP_HEIGHT = {FONT: 0.73, FONT_CJK: 0.80}  # over the font size: centres a line on its glyphs
LANGUAGES = ("en", "zh-Hant", "zh-Hans")  # the app's language tables
SHADOW_ALPHA = 0.12  # drop shadows: 8-15 % black
LINE = 2.5  # thin ink line at 1x, pixels
SHADOW_DROP = 4  # units a hard card shadow lies below its card
GROUND_SHADOW_FLATNESS = 0.12  # a floor shadow's height over its width
STAR_INNER = 0.45  # a star's inner radius over its outer one


# ----------------------------------------------------------------- canvases


# A picture is drawn at its own size (density 1), which is the size the app lays it out at,
# and again at more pixels a unit for the pictures that screens show magnified: the app draws
# "name@2x.png" (twice the pixels on each axis) where the screen's density asks for it. A pass
# at DENSITY draws every picture of an area at that density, in the same units, and writes
# only the files WANTED lists for it (their paths below OUT_ROOT, with their plain size, from
# the manifest's "scales").
DENSITY = 1
WANTED = {}
OUT_ROOT = ""
WRITTEN = set()  # the wanted files this pass has written
# A picture larger than this at a pass's density is drawn plainly there: it is not wanted.
MAX_DENSE_PIXELS = 40e6


def dense_round(x):
    """Pixels of a side at a density, rounded half up as the app checks them."""
    return int(math.floor(x + 0.5))


def density_name(density):
    return f"{density:g}"


def canvas(width, height, background=None):
    """A new ARGB surface and its context, in units of the picture's plain pixels; transparent
    unless a background is given."""
    d = DENSITY if width * height * DENSITY * DENSITY <= MAX_DENSE_PIXELS else 1
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, dense_round(int(width) * d),
                                 dense_round(int(height) * d))
    ctx = cairo.Context(surface)
    ctx.scale(d, d)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    if background is not None:
        set_colour(ctx, background)
        ctx.paint()
    return surface, ctx


def ensure_dir(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def _pass_path(surface, path):
    """Where this pass writes the picture: its own path at density 1, the denser name when the
    manifest wants it at this pass's density, else nothing."""
    if DENSITY == 1:
        return path
    relative = os.path.relpath(path, OUT_ROOT).replace(os.sep, "/")
    if relative not in WANTED:
        return None
    width, height = WANTED[relative]
    expected = (dense_round(width * DENSITY), dense_round(height * DENSITY))
    if (surface.get_width(), surface.get_height()) != expected:
        raise ValueError(f"{relative} at {density_name(DENSITY)}x: drawn "
                         f"{surface.get_width()} x {surface.get_height()}, the manifest "
                         f"wants {expected[0]} x {expected[1]}")
    WRITTEN.add(relative)
    stem, ext = os.path.splitext(path)
    return f"{stem}@{density_name(DENSITY)}x{ext}"


def save_png(surface, path):
    """Write a PNG (cairo's own encoder is deterministic and carries no timestamps)."""
    path = _pass_path(surface, path)
    if path is None:
        return
    ensure_dir(path)
    surface.flush()
    surface.write_to_png(path)


def save_jpg(surface, path, quality=85):
    """Write a JPEG through ImageMagick; the alpha channel is flattened on white."""
    path = _pass_path(surface, path)
    if path is None:
        return
    ensure_dir(path)
    surface.flush()
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "src.png")
        surface.write_to_png(png)
        subprocess.run(
            ["convert", png, "-background", "white", "-flatten", "-strip",
             "-sampling-factor", "4:2:0", "-interlace", "none",
             "-quality", str(quality), path],
            check=True)


def set_colour(ctx, colour, alpha=None):
    """The source colour; `alpha`, when given, replaces the colour's own opacity."""
    if alpha is not None:
        ctx.set_source_rgba(colour[0], colour[1], colour[2], alpha)
    elif len(colour) == 4:
        ctx.set_source_rgba(*colour)
    else:
        ctx.set_source_rgb(*colour)


# ------------------------------------------------------------------- shapes


def rounded_rect_path(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def circle_path(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.close_path()


def ellipse_path(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.close_path()
    ctx.restore()


def fill_path(ctx, path_fn, colour):
    ctx.new_path()
    path_fn(ctx)
    set_colour(ctx, colour)
    ctx.fill()


def stroke_round(ctx, colour, width=LINE):
    """Strokes the current path with round ends and corners."""
    set_colour(ctx, colour)
    ctx.set_line_width(width)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def stroke_path(ctx, path_fn, colour, width=LINE):
    ctx.new_path()
    path_fn(ctx)
    stroke_round(ctx, colour, width)


def soft_shadow(ctx, path_fn, dy=4.0, spread=6.0, alpha=SHADOW_ALPHA, dx=0.0):
    """A blurred-looking drop shadow of any path: the shape, offset down, built up
    from a few widening strokes of very low alpha so its edge fades out."""
    steps = 6
    ctx.save()
    ctx.translate(dx, dy)
    ctx.new_path()
    path_fn(ctx)
    ctx.set_source_rgba(0, 0, 0, alpha * 0.55)
    ctx.fill_preserve()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for i in range(steps, 0, -1):
        ctx.set_line_width(2.0 * spread * i / steps)
        ctx.set_source_rgba(0, 0, 0, alpha * 0.45 / steps)
        ctx.stroke_preserve()
    ctx.new_path()
    ctx.restore()


def shadowed(ctx, path_fn, colour, dy=4.0, spread=6.0, alpha=SHADOW_ALPHA):
    """Fill a path over its own soft drop shadow."""
    soft_shadow(ctx, path_fn, dy, spread, alpha)
    fill_path(ctx, path_fn, colour)


def panel(ctx, x, y, w, h, r=18, fill=WHITE, shadow=True, border=None, border_width=LINE):
    """A rounded card: the base of panels, windows and pop-ups."""
    path = lambda c: rounded_rect_path(c, x, y, w, h, r)
    if shadow:
        soft_shadow(ctx, path, dy=max(2.0, h * 0.02), spread=max(3.0, min(w, h) * 0.03))
    fill_path(ctx, path, fill)
    if border is not None:
        inset = border_width / 2.0
        stroke_path(ctx, lambda c: rounded_rect_path(c, x + inset, y + inset, w - 2 * inset,
                                                     h - 2 * inset, max(0, r - inset)),
                    border, border_width)


def gradient_fill(ctx, path_fn, top, bottom, y0, y1):
    """Fill a path with a gentle vertical gradient (used for sky and buttons)."""
    grad = cairo.LinearGradient(0, y0, 0, y1)
    grad.add_color_stop_rgba(0, *(tuple(top[:3]) + (top[3] if len(top) == 4 else 1.0,)))
    grad.add_color_stop_rgba(1, *(tuple(bottom[:3]) + (bottom[3] if len(bottom) == 4 else 1.0,)))
    ctx.new_path()
    path_fn(ctx)
    ctx.set_source(grad)
    ctx.fill()


def button(ctx, x, y, w, h, r=None, fill=BLUE, shadow=True, highlight=True):
    """A theme button: rounded rectangle, soft shadow, a faint top highlight."""
    if r is None:
        r = h * 0.3
    path = lambda c: rounded_rect_path(c, x, y, w, h, r)
    if shadow:
        soft_shadow(ctx, path, dy=max(1.5, h * 0.06), spread=max(2.0, h * 0.08))
    gradient_fill(ctx, path, lighter(fill, 0.12), fill, y, y + h)
    if highlight:
        ctx.save()
        ctx.new_path()
        path(ctx)
        ctx.clip()
        hl = lambda c: rounded_rect_path(c, x + h * 0.12, y + h * 0.08, w - h * 0.24, h * 0.34,
                                         h * 0.17)
        fill_path(ctx, hl, (1, 1, 1, 0.09))
        ctx.restore()


def circle(ctx, cx, cy, r, colour, shadow=False):
    path = lambda c: circle_path(c, cx, cy, r)
    if shadow:
        soft_shadow(ctx, path, dy=max(1.5, r * 0.08), spread=max(2.0, r * 0.1))
    fill_path(ctx, path, colour)


def ring(ctx, cx, cy, r, width, colour):
    stroke_path(ctx, lambda c: circle_path(c, cx, cy, r), colour, width)


def heart_path(ctx, cx, cy, size):
    """A heart of the given width centred on (cx, cy)."""
    s = size / 2.0
    ctx.new_sub_path()
    ctx.move_to(cx, cy + s * 0.9)
    ctx.curve_to(cx - s * 0.2, cy + s * 0.68, cx - s * 1.0, cy + s * 0.15, cx - s * 1.0, cy - s * 0.32)
    ctx.curve_to(cx - s * 1.0, cy - s * 0.8, cx - s * 0.48, cy - s * 0.98, cx - s * 0.26, cy - s * 0.95)
    ctx.curve_to(cx - s * 0.1, cy - s * 0.93, cx, cy - s * 0.75, cx, cy - s * 0.55)
    ctx.curve_to(cx, cy - s * 0.75, cx + s * 0.1, cy - s * 0.93, cx + s * 0.26, cy - s * 0.95)
    ctx.curve_to(cx + s * 0.48, cy - s * 0.98, cx + s * 1.0, cy - s * 0.8, cx + s * 1.0, cy - s * 0.32)
    ctx.curve_to(cx + s * 1.0, cy + s * 0.15, cx + s * 0.2, cy + s * 0.68, cx, cy + s * 0.9)
    ctx.close_path()


def heart(ctx, cx, cy, size, colour=RED, shadow=False, shine=True):
    path = lambda c: heart_path(c, cx, cy, size)
    if shadow:
        soft_shadow(ctx, path, dy=size * 0.05, spread=size * 0.06)
    fill_path(ctx, path, colour)
    if shine:
        fill_path(ctx, lambda c: ellipse_path(c, cx - size * 0.24, cy - size * 0.22, size * 0.1,
                                              size * 0.06), (1, 1, 1, 0.35))


def arrow(ctx, x1, y1, x2, y2, width, colour, head=None):
    """A straight arrow with a rounded shaft and a filled triangular head at (x2, y2)."""
    if head is None:
        head = width * 2.6
    ang = math.atan2(y2 - y1, x2 - x1)
    bx = x2 - math.cos(ang) * head * 0.8
    by = y2 - math.sin(ang) * head * 0.8
    ctx.new_path()
    ctx.move_to(x1, y1)
    ctx.line_to(bx, by)
    set_colour(ctx, colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    ctx.new_path()
    px, py = -math.sin(ang), math.cos(ang)
    ctx.move_to(x2, y2)
    ctx.line_to(bx - math.cos(ang) * head * 0.2 + px * head * 0.6,
                by - math.sin(ang) * head * 0.2 + py * head * 0.6)
    ctx.line_to(bx - math.cos(ang) * head * 0.2 - px * head * 0.6,
                by - math.sin(ang) * head * 0.2 - py * head * 0.6)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(width * 0.4)
    ctx.fill_preserve()
    ctx.stroke()


def chevron(ctx, cx, cy, size, colour, direction="right", width=None):
    """An open chevron (">"), used for next/back and progress marks."""
    if width is None:
        width = size * 0.22
    d = {"right": 0, "down": 90, "left": 180, "up": 270}[direction]
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(d))
    ctx.new_path()
    ctx.move_to(-size * 0.22, -size * 0.4)
    ctx.line_to(size * 0.22, 0)
    ctx.line_to(-size * 0.22, size * 0.4)
    ctx.restore()
    stroke_round(ctx, colour, width)


def tick_mark(ctx, cx, cy, size, colour=WHITE, width=None):
    """A check mark fitting a size x size box."""
    if width is None:
        width = size * 0.16
    ctx.new_path()
    ctx.move_to(cx - size * 0.36, cy + size * 0.02)
    ctx.line_to(cx - size * 0.1, cy + size * 0.28)
    ctx.line_to(cx + size * 0.38, cy - size * 0.26)
    stroke_round(ctx, colour, width)


def cross_mark(ctx, cx, cy, size, colour=WHITE, width=None):
    """An X fitting a size x size box."""
    if width is None:
        width = size * 0.16
    h = size * 0.3
    ctx.new_path()
    ctx.move_to(cx - h, cy - h)
    ctx.line_to(cx + h, cy + h)
    ctx.move_to(cx + h, cy - h)
    ctx.line_to(cx - h, cy + h)
    set_colour(ctx, colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def badge(ctx, cx, cy, r, fill, mark="tick", mark_colour=WHITE, shadow=True):
    """A filled disc with a tick or a cross: right/wrong marks."""
    circle(ctx, cx, cy, r, fill, shadow=shadow)
    if mark == "tick":
        tick_mark(ctx, cx, cy, r * 1.25, mark_colour)
    elif mark == "cross":
        cross_mark(ctx, cx, cy, r * 1.25, mark_colour)


def clock_icon(ctx, cx, cy, r, face=WHITE, rim=BLUE, hands=INK, minutes=10, seconds=None):
    """A round clock face with two hands; `minutes` sets the long hand."""
    circle(ctx, cx, cy, r, rim, shadow=True)
    circle(ctx, cx, cy, r * 0.8, face)
    for i in range(12):
        a = math.radians(i * 30)
        r0 = r * (0.62 if i % 3 == 0 else 0.68)
        ctx.new_path()
        ctx.move_to(cx + math.sin(a) * r0, cy - math.cos(a) * r0)
        ctx.line_to(cx + math.sin(a) * r * 0.72, cy - math.cos(a) * r * 0.72)
        set_colour(ctx, GREY_DARK)
        ctx.set_line_width(r * (0.07 if i % 3 == 0 else 0.04))
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
    am = math.radians(minutes * 6)
    ah = math.radians(300)
    for ang, length, w, col in ((ah, 0.36, 0.1, hands), (am, 0.56, 0.07, hands)):
        ctx.new_path()
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.sin(ang) * r * length, cy - math.cos(ang) * r * length)
        set_colour(ctx, col)
        ctx.set_line_width(r * w)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
    if seconds is not None:
        a = math.radians(seconds * 6)
        ctx.new_path()
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.sin(a) * r * 0.62, cy - math.cos(a) * r * 0.62)
        set_colour(ctx, RED)
        ctx.set_line_width(r * 0.035)
        ctx.stroke()
    circle(ctx, cx, cy, r * 0.07, RED)


def phone(ctx, cx, cy, w, h, angle=0.0, body=INK, screen=LIGHT_BLUE, shadow=True):
    """A smartphone seen from the front, rotated by `angle` degrees."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(angle))
    body_path = lambda c: rounded_rect_path(c, -w / 2, -h / 2, w, h, w * 0.16)
    if shadow:
        soft_shadow(ctx, body_path, dy=h * 0.03, spread=w * 0.06)
    fill_path(ctx, body_path, body)
    fill_path(ctx, lambda c: rounded_rect_path(c, -w * 0.42, -h * 0.4, w * 0.84, h * 0.78,
                                               w * 0.07), screen)
    fill_path(ctx, lambda c: circle_path(c, 0, h * 0.445, w * 0.045), GREY)
    fill_path(ctx, lambda c: rounded_rect_path(c, -w * 0.12, -h * 0.46, w * 0.24, h * 0.02,
                                               h * 0.01), GREY_DARK)
    ctx.restore()


def wave_line(ctx, x0, x1, y, amplitude, period, colour, width=LINE, phase=0.0):
    """A smooth sine trace, used for compression graphs and sound icons."""
    ctx.new_path()
    steps = max(8, int((x1 - x0) / 2))
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        yy = y - amplitude * math.sin(2 * math.pi * (x - x0) / period + phase)
        if i == 0:
            ctx.move_to(x, yy)
        else:
            ctx.line_to(x, yy)
    stroke_round(ctx, colour, width)


def speaker_icon(ctx, cx, cy, size, colour=WHITE, waves=2):
    s = size
    ctx.new_path()
    ctx.move_to(cx - s * 0.42, cy - s * 0.14)
    ctx.line_to(cx - s * 0.22, cy - s * 0.14)
    ctx.line_to(cx + s * 0.02, cy - s * 0.36)
    ctx.line_to(cx + s * 0.02, cy + s * 0.36)
    ctx.line_to(cx - s * 0.22, cy + s * 0.14)
    ctx.line_to(cx - s * 0.42, cy + s * 0.14)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.fill()
    for i in range(waves):
        r = s * (0.2 + 0.16 * i)
        ctx.new_path()
        ctx.arc(cx + s * 0.06, cy, r, -math.pi / 4, math.pi / 4)
        ctx.set_line_width(s * 0.07)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()


def play_icon(ctx, cx, cy, size, colour=WHITE):
    s = size
    ctx.new_path()
    ctx.move_to(cx - s * 0.28, cy - s * 0.36)
    ctx.line_to(cx + s * 0.38, cy)
    ctx.line_to(cx - s * 0.28, cy + s * 0.36)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.08)
    ctx.fill_preserve()
    ctx.stroke()


def home_icon(ctx, cx, cy, size, colour=WHITE):
    """A house outline: roof and body with a door, as one flat shape."""
    s = size
    ctx.new_path()
    ctx.move_to(cx, cy - s * 0.42)
    ctx.line_to(cx + s * 0.44, cy - s * 0.02)
    ctx.line_to(cx + s * 0.3, cy - s * 0.02)
    ctx.line_to(cx + s * 0.3, cy + s * 0.38)
    ctx.line_to(cx + s * 0.09, cy + s * 0.38)
    ctx.line_to(cx + s * 0.09, cy + s * 0.12)
    ctx.line_to(cx - s * 0.09, cy + s * 0.12)
    ctx.line_to(cx - s * 0.09, cy + s * 0.38)
    ctx.line_to(cx - s * 0.3, cy + s * 0.38)
    ctx.line_to(cx - s * 0.3, cy - s * 0.02)
    ctx.line_to(cx - s * 0.44, cy - s * 0.02)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.06)
    ctx.fill_preserve()
    ctx.stroke()


def lightning_icon(ctx, cx, cy, size, colour=AMBER):
    """The shock symbol of a defibrillator."""
    s = size
    ctx.new_path()
    ctx.move_to(cx + s * 0.12, cy - s * 0.48)
    ctx.line_to(cx - s * 0.3, cy + s * 0.06)
    ctx.line_to(cx - s * 0.02, cy + s * 0.06)
    ctx.line_to(cx - s * 0.14, cy + s * 0.48)
    ctx.line_to(cx + s * 0.3, cy - s * 0.08)
    ctx.line_to(cx + s * 0.02, cy - s * 0.08)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.04)
    ctx.fill_preserve()
    ctx.stroke()


# ------------------------------------------------ quick fills with an opacity
#
# The guide draws most of its scenes with these: each fills or strokes one shape at once in a
# colour and an opacity, without shadows.


def fill_rounded(ctx, x, y, w, h, r, colour, alpha=1.0, shadow=False):
    """A filled rounded rectangle; `shadow` adds a hard one, offset down by SHADOW_DROP."""
    if shadow:
        rounded_rect_path(ctx, x, y + SHADOW_DROP, w, h, r)
        set_colour(ctx, (0, 0, 0), SHADOW_ALPHA)
        ctx.fill()
    rounded_rect_path(ctx, x, y, w, h, r)
    set_colour(ctx, colour, alpha)
    ctx.fill()


def fill_circle(ctx, x, y, r, colour, alpha=1.0):
    ctx.new_sub_path()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    set_colour(ctx, colour, alpha)
    ctx.fill()


def fill_ellipse(ctx, x, y, rx, ry, colour, alpha=1.0):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    set_colour(ctx, colour, alpha)
    ctx.fill()


def line(ctx, points, width, colour, alpha=1.0, dash=None):
    """A round-ended line through the points, dashed when `dash` lists on/off lengths."""
    if dash:
        ctx.set_dash(dash)
    limb(ctx, points, width, colour, alpha)
    ctx.set_dash([])


def fill_polygon(ctx, points, colour, alpha=1.0):
    ctx.new_path()
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    set_colour(ctx, colour, alpha)
    ctx.fill()


def rounded_polygon(ctx, points, line_width, fill, fill_alpha=1.0, stroke=None, stroke_alpha=1.0):
    """A filled polygon whose corners are rounded by a stroke of the same (or another) colour."""
    ctx.new_path()
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(line_width)
    set_colour(ctx, fill, fill_alpha)
    ctx.fill_preserve()
    if stroke is None:
        stroke, stroke_alpha = fill, fill_alpha
    set_colour(ctx, stroke, stroke_alpha)
    ctx.stroke()


def ground_shadow(ctx, x, y, rx, ry=None):
    """The flat shadow under someone or something standing on the floor."""
    fill_ellipse(ctx, x, y, rx, ry or rx * GROUND_SHADOW_FLATNESS, (0, 0, 0), SHADOW_ALPHA)


def simple_heart(ctx, x, y, size, colour=RED, alpha=1.0):
    """A plain two-curve heart (the badge on a defibrillator), size wide."""
    s = size / 2.0
    ctx.new_path()
    ctx.move_to(x, y + s)
    ctx.curve_to(x - 2.2 * s, y - 0.2 * s, x - 1.0 * s, y - 1.6 * s, x, y - 0.6 * s)
    ctx.curve_to(x + 1.0 * s, y - 1.6 * s, x + 2.2 * s, y - 0.2 * s, x, y + s)
    set_colour(ctx, colour, alpha)
    ctx.fill()


def bolt(ctx, x, y, size, colour=AMBER):
    """A small filled lightning bolt, size high."""
    s = size / 10.0
    fill_polygon(ctx, [(x + 1 * s, y - 5 * s), (x - 3 * s, y + 1 * s), (x - 0.2 * s, y + 1 * s),
                       (x - 1 * s, y + 5 * s), (x + 3 * s, y - 1 * s), (x + 0.2 * s, y - 1 * s)],
                 colour)


def arrow_shape(ctx, x0, y0, x1, y1, width, head, colour, alpha=1.0):
    """A straight arrow from (x0, y0) to its tip (x1, y1), its head `head` long."""
    ang = math.atan2(y1 - y0, x1 - x0)
    bx = x1 - head * math.cos(ang)
    by = y1 - head * math.sin(ang)
    limb(ctx, [(x0, y0), (bx, by)], width, colour, alpha)
    nx, ny = -math.sin(ang), math.cos(ang)
    fill_polygon(ctx, [(x1, y1), (bx + nx * head * 0.75, by + ny * head * 0.75),
                       (bx - nx * head * 0.75, by - ny * head * 0.75)], colour, alpha)


def curved_arrow(ctx, cx, cy, r, a0, a1, width, colour, alpha=1.0):
    """An arc arrow around (cx, cy) from angle a0 to a1 (radians), tip at a1."""
    ctx.new_path()
    steps = 24
    pts = [(cx + r * math.cos(a0 + (a1 - a0) * i / steps),
            cy + r * math.sin(a0 + (a1 - a0) * i / steps)) for i in range(steps + 1)]
    limb(ctx, pts[:-3], width, colour, alpha)
    tip = pts[-1]
    base = pts[-4]
    ang = math.atan2(tip[1] - base[1], tip[0] - base[0])
    nx, ny = -math.sin(ang), math.cos(ang)
    h = width * 1.6
    fill_polygon(ctx, [tip, (base[0] + nx * h, base[1] + ny * h),
                       (base[0] - nx * h, base[1] - ny * h)], colour, alpha)


def motion_lines(ctx, x, y, length, count, gap, vertical, colour=INK, alpha=0.45):
    """A few parallel strokes that show which way something moves."""
    for i in range(count):
        if vertical:
            ox = x + (i - (count - 1) / 2) * gap
            line(ctx, [(ox, y), (ox, y + length)], 3, colour, alpha)
        else:
            oy = y + (i - (count - 1) / 2) * gap
            line(ctx, [(x, oy), (x + length, oy)], 3, colour, alpha)


def star(ctx, cx, cy, r, colour, corner_width=None):
    """A five-pointed star of outer radius r; `corner_width` rounds its points by a stroke."""
    ctx.new_path()
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * STAR_INNER
        pt = (cx + math.cos(a) * rr, cy + math.sin(a) * rr)
        if i == 0:
            ctx.move_to(*pt)
        else:
            ctx.line_to(*pt)
    ctx.close_path()
    set_colour(ctx, colour)
    if corner_width is None:
        ctx.fill()
        return
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(corner_width)
    ctx.fill_preserve()
    ctx.stroke()


# --------------------------------------------------------------------- text


def family_for(language):
    """The font family that draws a language's texts (the Chinese ones need their own)."""
    return FONT if language in (None, "en") else FONT_CJK


def font(ctx, size, bold=False, family=FONT):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_NONE)
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(opts)


def text_width(ctx, s, size, bold=False, family=FONT):
    font(ctx, size, bold, family)
    return ctx.text_extents(s).x_advance


def text(ctx, s, x, y, size, colour=INK, bold=False, align="center", family=FONT):
    """One line of text; (x, y) is the anchor (left/centre/right) at the middle of the
    line's cap height, so centring a label in a box needs no font metrics."""
    font(ctx, size, bold, family)
    ext = ctx.text_extents(s)
    if align == "center":
        x0 = x - ext.x_advance / 2.0
    elif align == "right":
        x0 = x - ext.x_advance
    else:
        x0 = x
    cap = size * CAP_HEIGHT.get(family, CAP_HEIGHT[FONT])
    ctx.move_to(x0, y + cap / 2.0)
    set_colour(ctx, colour)
    ctx.show_text(s)
    ctx.new_path()
    return ext.x_advance


# A line of Chinese never starts with these, nor ends with the opening ones.
CLOSING_PUNCTUATION = "，。、；：？！）」』》〉”’．,.;:?!)%"
OPENING_PUNCTUATION = "（「『《〈“‘("


def _latin(ch):
    return ch.isascii() and (ch.isalnum() or ch in "-:./%")


def _cjk_tokens(para):
    """Breakable pieces of a Chinese paragraph: one ideograph each, but a run of Latin
    letters, digits and their joiners ("AED", "100-120", "30:2") stays whole."""
    tokens = []
    for ch in para:
        if _latin(ch) and tokens and _latin(tokens[-1][-1]):
            tokens[-1] += ch
        else:
            tokens.append(ch)
    return tokens


def _wrap_cjk(ctx, para, max_width):
    lines = [[]]
    for tok in _cjk_tokens(para):
        trial = "".join(lines[-1]) + tok
        if ctx.text_extents(trial).x_advance <= max_width or not lines[-1] or \
                tok in CLOSING_PUNCTUATION:
            lines[-1].append(tok)
        else:
            if lines[-1][-1] in OPENING_PUNCTUATION:  # an opening bracket goes down too
                lines.append([lines[-1].pop()])
            else:
                lines.append([])
            if tok != " ":
                lines[-1].append(tok)
    # Never leave one character of a word alone on the last line.
    if len(lines) > 1:
        last = [t for t in lines[-1] if t not in CLOSING_PUNCTUATION]
        if len(last) == 1 and len(lines[-2]) > 2:
            lines[-1].insert(0, lines[-2].pop())
    return ["".join(line).strip() for line in lines]


def wrap(ctx, s, size, max_width, bold=False, family=FONT):
    """Split text into lines no wider than max_width (explicit newlines kept). Latin text
    breaks at spaces; Chinese between characters, keeping punctuation rules."""
    font(ctx, size, bold, family)
    lines = []
    for para in s.split("\n"):
        if family == FONT_CJK:
            lines.extend(_wrap_cjk(ctx, para, max_width))
            continue
        words = para.split(" ")
        line = ""
        for word in words:
            trial = word if not line else line + " " + word
            if ctx.text_extents(trial).x_advance <= max_width or not line:
                line = trial
            else:
                lines.append(line)
                line = word
        lines.append(line)
    return lines


def text_block(ctx, s, x, y, size, max_width, colour=INK, bold=False, align="center",
               leading=1.25, family=FONT):
    """Wrapped text whose first line's middle is at y; answers the block's height."""
    lines = wrap(ctx, s, size, max_width, bold, family)
    for i, line in enumerate(lines):
        text(ctx, line, x, y + i * size * leading, size, colour, bold, align, family)
    return len(lines) * size * leading


def fit_text_size(ctx, s, size, max_width, bold=False, min_size=6, family=FONT):
    """The largest size up to `size` at which s fits max_width on one line."""
    while size > min_size and text_width(ctx, s, size, bold, family) > max_width:
        size -= 0.5
    return size


def label(ctx, s, x, y, size, colour=INK, bold=True, align="center"):
    """One line of text placed by its ink: (x, y) is the middle of the drawn glyphs (left,
    centre or right edge by `align`), unhinted like every text of the pictures."""
    font(ctx, size, bold)  # explicit options: the glyphs never depend on what ran before
    ext = ctx.text_extents(s)
    if align == "center":
        tx = x - ext.width / 2 - ext.x_bearing
    elif align == "right":
        tx = x - ext.width - ext.x_bearing
    else:
        tx = x - ext.x_bearing
    ctx.move_to(tx, y - ext.height / 2 - ext.y_bearing)
    set_colour(ctx, colour)
    ctx.show_text(s)


# ------------------------------------------------------------------- people
#
# Whole people are the figure model (figure.py); these are the pieces icons use on their
# own: a soft limb and a mitten hand.


def limb(ctx, points, width, colour, alpha=None):
    """A limb (or any soft bar) through the given points: thick line, round caps and joins."""
    ctx.new_path()
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    stroke_round(ctx, colour if alpha is None else with_alpha(colour, alpha), width)


def hand(ctx, cx, cy, r, skin=SKIN, angle=0.0):
    """A simple mitten hand (palm with a thumb) centred at (cx, cy), rotated by angle degrees;
    at angle 0 the fingers point to +x and the thumb to -y."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(angle))
    fill_path(ctx, lambda c: rounded_rect_path(c, -r * 0.9, -r * 0.6, r * 1.9, r * 1.2, r * 0.55),
              skin)
    limb(ctx, [(-r * 0.2, -r * 0.45), (r * 0.35, -r * 0.85)], r * 0.45, skin)
    for i in range(3):
        y = -r * 0.25 + i * r * 0.28
        limb(ctx, [(r * 0.55, y), (r * 0.85, y)], r * 0.03, SKIN_SHADE if skin == SKIN else
             SKIN_DARK_SHADE)
    ctx.restore()


# ------------------------------------------------------------------ sheets


def sheet(frame_w, frame_h, count, columns=None, background=None):
    """A sprite sheet surface: `count` frames laid out row by row in `columns` columns
    (left to right in one row when columns is None)."""
    columns = columns or count
    rows = (count + columns - 1) // columns
    return canvas(frame_w * columns, frame_h * rows, background)


def frame_origin(index, frame_w, frame_h, columns):
    """Top-left of frame `index` (0-based) of a row-by-row sheet."""
    return (index % columns) * frame_w, (index // columns) * frame_h


def draw_frames(ctx, frame_w, frame_h, count, columns, draw_fn):
    """Call draw_fn(ctx, index) for each frame with the context moved to the frame's
    origin and clipped to it."""
    for i in range(count):
        ox, oy = frame_origin(i, frame_w, frame_h, columns)
        ctx.save()
        ctx.rectangle(ox, oy, frame_w, frame_h)
        ctx.clip()
        ctx.translate(ox, oy)
        draw_fn(ctx, i)
        ctx.restore()


def home_tile(ctx, w):
    """The home button every screen shares, filling a w x w canvas: a white tile with the
    theme-blue house, so it stands out on blue panels and light windows alike."""
    m = w * 0.08
    panel(ctx, m, m * 0.7, w - 2 * m, w - 2 * m, r=w * 0.24, fill=WHITE)
    home_icon(ctx, w / 2, w / 2 - m * 0.1, w * 0.5, BLUE)
