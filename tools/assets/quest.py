"""Pictures of the multiple-choice quest (assets/Images/Question/).

Every option exists twice: the plain form ("_blue": a white card with a light blue rim)
and the chosen form ("_red": the same drawing on a pale red card with a red rim), drawn
at the same pixel size because the screen lays the chosen picture over the plain one.

Sizes follow the screen's layout (content units, the content area being about 711 x 400):
picture options are shown 0.2 W wide (142 units), the body-spot markers 0.3 x 355.5
units wide over "victim.png" (355.5 units wide), boxes 0.05-0.07 W, the situation
pictures 0.22 W. Everything is drawn at 2x in a 1x unit grid (ctx.scale(2, 2)).

The body-spot questions (3, 5 and 11) place their markers by a fixed cursor walk (see
spot_frames); each marker picture carries its spot at the offset that lands it on the
intended place of the body, and spot_frames' users check that no later marker picture
covers an earlier marker, since touches go to the topmost picture under the finger.
"""
import math
import os

import cairo

import figure
import style

OUT = os.path.join("Images", "Question")
SCALE = 2  # pixels per content unit

OPTION_W, OPTION_H = 142, 106.5  # picture options, units
PALE_RED = style.rgb(253, 234, 233)
PALE_BLUE = style.rgb(246, 250, 255)
SHIRT = style.LIGHT_BLUE  # the person being helped
RESCUER = style.TEAL
BYSTANDER = style.AMBER

# Body-spot questions: the victim picture and its markers.
VICTIM_W = 355.5  # units, the picture's shown width C
VICTIM_ASPECT = 0.51  # height / width
MARKER_W = 0.3  # marker picture width, fraction of C
MARKER_R = 0.038  # marker radius, fraction of C
MARKER_PAD = 0.012  # transparent margin around a marker inside its picture, fraction of C
CURSOR_STEP = 0.15 + 30 / VICTIM_W  # half a marker width plus 30 units, fraction of C
SPOT_R = 0.016  # the dot (or pad) that a marker's pointer ends in, fraction of C
MAX_COVERED = 0.2  # share of a marker that later marker pictures may cover


def _path(out_dir, name):
    return os.path.join(out_dir, OUT, name)


def _surface(w_units, h_units):
    surface, ctx = style.canvas(round(w_units * SCALE), round(h_units * SCALE))
    ctx.scale(SCALE, SCALE)
    return surface, ctx


def _save(surface, out_dir, name, written):
    style.save_png(surface, _path(out_dir, name))
    written.append(name)


# ------------------------------------------------------------ small drawings


def floor_band(ctx, y, x0=4, x1=OPTION_W - 4):
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x0, y, x1 - x0, 6, 3), style.FLOOR)


# People are the app's one figure model. The pictures give sizes as the head radius of an
# older, big-headed drawing; the model's adult has a smaller head for the same length.
FIGURE_SCALE = 0.82  # model head radius per picture head radius


def _outfit(shirt, hair_style="short"):
    if shirt == RESCUER:
        return figure.Outfit(RESCUER, stripe=style.WHITE, hair_style=hair_style)
    return figure.Outfit(shirt, trousers=style.BLUE, sleeves="short", hair_style=hair_style)


def lying(ctx, x, y, u, head_left=True):
    """The person on the floor (y), on the back, the head 4.6 u from x. Answers "chest" (where
    hands go), "head", "u" (the model's head radius) and "band" (the body's outline as a
    strip, for whoever kneels behind it)."""
    s = -1 if head_left else 1
    un = u * FIGURE_SCALE
    chest_x = x + s * 2.3 * u
    j = figure.lying_on_back(ctx, un, chest_x, y, _outfit(SHIRT), head_right=not head_left)
    feet = chest_x - s * (figure.CHEST_AT * figure.TORSO + figure.THIGH + figure.SHIN + 0.6) * un
    head_end = j["head"][0] + s * un
    return {"chest": j["chest"], "head": j["head"], "u": un, "left_facing": head_left,
            "band": (min(feet, head_end), max(feet, head_end), j["chest"][1] + 0.2 * un)}


class behind:
    """Draws inside `with behind(ctx, body):` only where the body on the floor does not hide
    it: the knees and shins of someone kneeling on its far side."""

    def __init__(self, ctx, body):
        self.ctx, self.body = ctx, body

    def __enter__(self):
        ctx = self.ctx
        x0, x1, top = self.body["band"]
        ctx.save()
        ctx.new_path()
        ctx.rectangle(-OPTION_W * 4, -OPTION_W * 4, OPTION_W * 12, OPTION_W * 12)
        ctx.rectangle(x0, top, x1 - x0, OPTION_W * 4)
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        ctx.clip()
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)

    def __exit__(self, *_):
        self.ctx.restore()


def rescuer_cpr(ctx, body, hair_style="short"):
    """A rescuer kneeling on the far side of the body, compressing its chest: straight arms,
    shoulders over the stacked hands."""
    u = body["u"]
    floor_y = body["band"][2] - 0.2 * u + figure.LYING_HIP * u + 1.02 * u
    facing = -1 if body["left_facing"] else 1
    outfit = _outfit(RESCUER, hair_style)
    with behind(ctx, body):
        figure.kneeling_over(ctx, u, body["chest"], floor_y, outfit, facing, layer="back")
    return figure.kneeling_over(ctx, u, body["chest"], floor_y, outfit, facing, layer="front")


def cpr_pair(ctx, cx, floor_y, u, bent=False):
    """A person on the floor with a rescuer kneeling at the chest."""
    floor_band(ctx, floor_y)
    body = lying(ctx, cx, floor_y, u)
    if not bent:
        rescuer_cpr(ctx, body)
    else:
        bent_rescuer(ctx, body)
    return body


def bent_rescuer(ctx, body):
    """The wrong posture: kneeling back from the chest, elbows bent, shoulders behind the
    hands."""
    u = body["u"]
    chest = body["chest"]
    floor_y = body["band"][2] - 0.2 * u + figure.LYING_HIP * u + 1.02 * u
    facing = -1 if body["left_facing"] else 1
    f = facing
    hip = (chest[0] - f * 3.4 * u, floor_y - figure.KNEEL_BEHIND * u - figure.THIGH * u * 0.92)
    legs = (figure.Limb(angles=(165, -90), end_angle=-100),
            figure.Limb(angles=(160, -92), end_angle=-100))
    hands = (figure.Limb(to=(chest[0] - f * 0.25 * u, chest[1] - 0.3 * u), bend=1,
                         end="flat", end_angle=90),
             figure.Limb(to=(chest[0] - f * 0.15 * u, chest[1] - 0.62 * u), bend=1,
                         end="flat", end_angle=90))
    outfit = _outfit(RESCUER)
    with behind(ctx, body):
        figure.person(ctx, u, hip, 12, outfit, facing, "side", head_tilt=-10, legs=legs,
                      arms=hands, layer="back")
    figure.person(ctx, u, hip, 12, outfit, facing, "side", head_tilt=-10, legs=legs,
                  arms=hands, layer="front")


def kneeler(ctx, x, floor_y, u, facing_left=True, shirt=RESCUER, body=None):
    """A rescuer kneeling upright near x, the far arm hanging (the caller draws the near one
    with arm()), on the far side of `body` when given."""
    un = u * FIGURE_SCALE
    facing = -1 if facing_left else 1
    knee_y = floor_y - (figure.KNEEL_BEHIND * un if body else 0.5 * un)
    hip = (x, knee_y - figure.THIGH * un * 0.97)
    legs = (figure.Limb(angles=(172, -90), end_angle=-100),
            figure.Limb(angles=(168, -92), end_angle=-100))

    def draw():
        return figure.person(ctx, un, hip, 6, _outfit(shirt), facing, "side", head_tilt=-8,
                             legs=legs, layer="back")

    if body is not None:
        with behind(ctx, body):
            j = draw()
    else:
        j = draw()
    return {"shoulder": j["shoulder"], "hip": j["hip"], "u": un}


def arm(ctx, points, u, shirt=RESCUER, skin=style.SKIN):
    """An arm from the shoulder (first point) to the hand (last), through the middle point
    when there are three."""
    elbow = points[1] if len(points) > 2 else None
    figure.arm(ctx, u * FIGURE_SCALE, points[0], points[-1], _outfit(shirt), bend=-1,
               hand_kind="open", elbow=elbow)


STAND_SCALE = 0.75  # model head radius per picture head radius, standing (same height)

# Arm poses of a standing person (near arm, far arm) as segment angles.
STANDING_ARMS = {
    "down": (None, None),
    "point": (figure.Limb(angles=(88, 90)), None),
    "wave": (figure.Limb(angles=(25, 8)), None),
    "both_up": (figure.Limb(angles=(28, 10)), figure.Limb(angles=(-18, -6))),
    # elbows bent, both palms up at head height, turned to the person: hands off
    "hands_off": (figure.Limb(angles=(62, 4), end_angle=-4),
                  figure.Limb(angles=(80, 12), end_angle=6)),
}


def standing(ctx, x, floor_y, u, shirt=BYSTANDER, facing="front", arms="down",
             mouth="closed"):
    """A standing adult, feet on floor_y, as tall as an older drawing of head radius u."""
    un = u * STAND_SCALE
    outfit = _outfit(shirt)
    if shirt == BYSTANDER:
        outfit = figure.Outfit(BYSTANDER, trousers=style.INK, skin=style.SKIN_DARK,
                               hair_style="long", sleeves="short")
    view = "front" if facing == "front" else "side"
    return figure.standing(ctx, un, x, floor_y, outfit, -1 if facing == "left" else 1, view,
                           arms=STANDING_ARMS[arms], mouth=mouth)


def bubble(ctx, x, y, w, h, fill=style.WHITE):
    path = lambda c: style.rounded_rect_path(c, x - w / 2, y - h / 2, w, h, h * 0.4)
    style.soft_shadow(ctx, path, dy=1.5, spread=2)
    style.fill_path(ctx, path, fill)
    ctx.new_path()
    ctx.move_to(x - w * 0.15, y + h / 2 - 0.5)
    ctx.line_to(x - w * 0.3, y + h / 2 + h * 0.35)
    ctx.line_to(x + w * 0.02, y + h / 2 - 0.5)
    ctx.close_path()
    style.set_colour(ctx, fill)
    ctx.fill()


def exclaim(ctx, x, y, size, colour=style.RED):
    style.limb(ctx, [(x, y - size * 0.45), (x, y + size * 0.12)], size * 0.2, colour)
    style.circle(ctx, x, y + size * 0.4, size * 0.11, colour)


def question_mark(ctx, x, y, size, colour=style.BLUE):
    ctx.new_path()
    ctx.arc(x, y - size * 0.2, size * 0.22, math.radians(190), math.radians(400))
    ctx.line_to(x, y + size * 0.15)
    style.set_colour(ctx, colour)
    ctx.set_line_width(size * 0.16)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    style.circle(ctx, x, y + size * 0.42, size * 0.1, colour)


def stopwatch(ctx, x, y, r, fraction, colour=style.BLUE):
    """A stopwatch whose red sector shows a share of the dial."""
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x - r * 0.2, y - r * 1.32, r * 0.4,
                                                           r * 0.3, r * 0.08), colour)
    style.circle(ctx, x, y, r, colour, shadow=True)
    style.circle(ctx, x, y, r * 0.82, style.WHITE)
    if fraction > 0:
        ctx.new_path()
        ctx.move_to(x, y)
        ctx.arc(x, y, r * 0.72, -math.pi / 2, -math.pi / 2 + 2 * math.pi * fraction)
        ctx.close_path()
        style.set_colour(ctx, style.with_alpha(style.RED, 0.8))
        ctx.fill()
    a = -math.pi / 2 + 2 * math.pi * fraction
    style.limb(ctx, [(x, y), (x + math.cos(a) * r * 0.7, y + math.sin(a) * r * 0.7)], r * 0.1,
               style.INK)
    style.circle(ctx, x, y, r * 0.1, style.INK)


def glass_of_water(ctx, x, y, h):
    w = h * 0.62
    ctx.new_path()
    ctx.move_to(x - w / 2, y - h / 2)
    ctx.line_to(x + w / 2, y - h / 2)
    ctx.line_to(x + w * 0.38, y + h / 2)
    ctx.line_to(x - w * 0.38, y + h / 2)
    ctx.close_path()
    path = ctx.copy_path()
    style.soft_shadow(ctx, lambda c: c.append_path(path), dy=2, spread=3)
    ctx.new_path()
    ctx.append_path(path)
    style.set_colour(ctx, style.with_alpha(style.LIGHT_BLUE, 0.25))
    ctx.fill()
    ctx.new_path()
    ctx.move_to(x - w * 0.46, y - h * 0.2)
    ctx.line_to(x + w * 0.46, y - h * 0.2)
    ctx.line_to(x + w * 0.38, y + h / 2)
    ctx.line_to(x - w * 0.38, y + h / 2)
    ctx.close_path()
    style.set_colour(ctx, style.with_alpha(style.LIGHT_BLUE, 0.8))
    ctx.fill()
    ctx.new_path()
    ctx.append_path(path)
    style.set_colour(ctx, style.BLUE)
    ctx.set_line_width(1.5)
    ctx.stroke()


def aed(ctx, x, y, w, h, lit=False, off=False):
    """A defibrillator: green case, a heart with a lightning bolt, a round shock button."""
    path = lambda c: style.rounded_rect_path(c, x - w / 2, y - h / 2, w, h, w * 0.16)
    style.soft_shadow(ctx, path, dy=2, spread=3)
    style.fill_path(ctx, path, style.GREEN)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x - w * 0.38, y - h * 0.36, w * 0.76,
                                                           h * 0.5, w * 0.08), style.WHITE)
    style.heart(ctx, x, y - h * 0.11, w * 0.4, style.RED, shine=False)
    style.lightning_icon(ctx, x, y - h * 0.1, w * 0.24, style.WHITE)
    btn = style.AMBER if lit else style.darker(style.GREEN, 0.25)
    if off:
        btn = style.GREY_DARK
    style.circle(ctx, x, y + h * 0.3, w * 0.11, btn)
    if lit:
        style.ring(ctx, x, y + h * 0.3, w * 0.17, 1.2, style.with_alpha(style.AMBER, 0.7))


def pad(ctx, x, y, w, h, angle=0.0, colour=style.WHITE):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(math.radians(angle))
    path = lambda c: style.rounded_rect_path(c, -w / 2, -h / 2, w, h, min(w, h) * 0.25)
    style.soft_shadow(ctx, path, dy=1, spread=1.5)
    style.fill_path(ctx, path, colour)
    style.stroke_path(ctx, path, style.GREY_DARK, 0.8)
    style.lightning_icon(ctx, 0, 0, min(w, h) * 0.55, style.AMBER)
    ctx.restore()


def stop_hand(ctx, x, y, size, colour=style.RED):
    style.circle(ctx, x, y, size / 2, colour, shadow=True)
    style.circle(ctx, x, y, size * 0.4, style.WHITE)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x - size * 0.28, y - size * 0.07,
                                                           size * 0.56, size * 0.14, size * 0.05),
                    colour)


def power_icon(ctx, x, y, r, colour=style.WHITE):
    ctx.new_path()
    ctx.arc(x, y, r, math.radians(-60), math.radians(240))
    style.set_colour(ctx, colour)
    ctx.set_line_width(r * 0.3)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    style.limb(ctx, [(x, y - r * 1.15), (x, y - r * 0.25)], r * 0.3, colour)


def phone_with(ctx, x, y, h, glyph):
    style.phone(ctx, x, y, h * 0.5, h, shadow=True)
    if glyph == "speaker":
        style.speaker_icon(ctx, x, y - h * 0.03, h * 0.32, style.WHITE, waves=2)
    elif glyph == "text":
        for i, wdt in enumerate((0.28, 0.22, 0.26)):
            style.fill_path(ctx, lambda c, i=i, wdt=wdt: style.rounded_rect_path(
                c, x - h * 0.15, y - h * 0.2 + i * h * 0.12, h * wdt, h * 0.07, h * 0.03),
                style.WHITE)
    elif glyph == "search":
        style.ring(ctx, x - h * 0.03, y - h * 0.06, h * 0.09, h * 0.035, style.WHITE)
        style.limb(ctx, [(x + h * 0.04, y + h * 0.01), (x + h * 0.11, y + h * 0.09)], h * 0.045,
                   style.WHITE)


def clear_gesture(ctx, x, floor_y, u):
    """A bystander standing back with both hands raised: "stand clear"."""
    standing(ctx, x, floor_y, u, arms="hands_off", facing="left", mouth="open")


def cross_badge(ctx, x, y, r):
    style.badge(ctx, x, y, r, style.RED, "cross")


def tick_badge(ctx, x, y, r):
    style.badge(ctx, x, y, r, style.GREEN, "tick")


# --------------------------------------------------------- option drawings
#
# Each takes a context in the 142 x 106.5 unit card space and draws one answer option.


def q1_compress(ctx):
    cpr_pair(ctx, 71, 96, 9.5)


def q1_water(ctx):
    glass_of_water(ctx, 71, 56, 46)


def q1_safe(ctx):
    floor_band(ctx, 96)
    standing(ctx, 50, 96, 7.2, facing="right", arms="point")
    sh = lambda c: shield_path(c, 108, 46, 30)
    style.shadowed(ctx, sh, style.GREEN, dy=2, spread=3)
    style.tick_mark(ctx, 108, 46, 18, style.WHITE)


def shield_path(ctx, x, y, s):
    ctx.new_sub_path()
    ctx.move_to(x, y - s * 0.55)
    ctx.curve_to(x + s * 0.25, y - s * 0.42, x + s * 0.4, y - s * 0.42, x + s * 0.5, y - s * 0.44)
    ctx.curve_to(x + s * 0.52, y + s * 0.05, x + s * 0.35, y + s * 0.38, x, y + s * 0.58)
    ctx.curve_to(x - s * 0.35, y + s * 0.38, x - s * 0.52, y + s * 0.05, x - s * 0.5, y - s * 0.44)
    ctx.curve_to(x - s * 0.4, y - s * 0.42, x - s * 0.25, y - s * 0.42, x, y - s * 0.55)
    ctx.close_path()


def q1_wait(ctx):
    floor_band(ctx, 96)
    standing(ctx, 48, 96, 7.2)
    stopwatch(ctx, 104, 50, 20, 0.7)


def face_closeup(ctx, x, y, r):
    """The figure model's head and shoulders from the front, eyes closed."""
    figure.person(ctx, r, (x, y + r * (figure.NECK + figure.TORSO)), 0.0, _outfit(SHIRT), 1,
                  "front", eyes="closed", layer="body", legs_hidden=True)


def q2_splash(ctx):
    face_closeup(ctx, 58, 56, 26)
    for i, (dx, dy) in enumerate(((34, -18), (44, -4), (38, 12), (50, 20), (30, 26))):
        drop(ctx, 58 + dx, 56 + dy, 4 + (i % 2) * 2)


def drop(ctx, x, y, s):
    ctx.new_path()
    ctx.move_to(x, y - s * 1.5)
    ctx.curve_to(x + s * 0.9, y - s * 0.2, x + s, y + s, x, y + s)
    ctx.curve_to(x - s, y + s, x - s * 0.9, y - s * 0.2, x, y - s * 1.5)
    ctx.close_path()
    style.set_colour(ctx, style.LIGHT_BLUE)
    ctx.fill()


def q2_tap_shout(ctx):
    # Seen from above the person's head: two hands on the shoulders.
    figure.person(ctx, 17, (71, 52 + 17 * (figure.NECK + figure.TORSO)), 0.0, _outfit(SHIRT), 1,
                  "front", mouth="open", layer="body", legs_hidden=True)
    for x, a in ((38, 200), (104, 160)):
        rescuer_hand(ctx, (x, 66), a, (x + (x - 71) * 0.4, 2), u=10)
    bubble(ctx, 112, 22, 36, 22)
    exclaim(ctx, 104, 22, 14)
    exclaim(ctx, 118, 22, 14)


def q2_shake_head(ctx):
    figure.person(ctx, 22, (71, 54 + 22 * (figure.NECK + figure.TORSO)), 0.0, _outfit(SHIRT), 1,
                  "front", mouth="open", layer="body", legs_hidden=True)
    figure.hand(ctx, (44, 84), 20, 12, style.SKIN, "open")
    figure.hand(ctx, (98, 84), -20, 12, style.SKIN, "open")
    for s in (-1, 1):
        for i in range(3):
            x = 71 + s * (38 + i * 5)
            style.limb(ctx, [(x, 36 + i * 4), (x, 70 - i * 4)], 1.6, style.with_alpha(style.INK,
                                                                                      0.45))


def q2_pulse(ctx):
    # The person's forearm across the card, palm up; the rescuer's hand comes from above and
    # lays two fingers on the thumb side of the wrist.
    u = 24
    wrist = (94, 70)
    figure.segment(ctx, (-20, 86), (22, 82), figure.UPPER_ARM_W, style.SKIN, u)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, -6, 66, 26, 34, 10), SHIRT)
    figure.segment(ctx, (22, 82), wrist, figure.FOREARM_W, style.SKIN, u)
    figure.hand(ctx, wrist, 80, u, style.SKIN, "open")
    knuckles = (82, 40)
    figure.forearm(ctx, u, (118, -16), (90, 20), _outfit(RESCUER), hand_kind=None)
    for dx in (-5, 3):
        figure.segment(ctx, (knuckles[0] + dx, knuckles[1]), (knuckles[0] + dx - 1, 63),
                       (0.16, 0.13), style.SKIN_DARK, u)
    figure.hand(ctx, (90, 20), 200, u * 0.9, style.SKIN_DARK, "fist")
    stopwatch(ctx, 34, 32, 14, 0.9)


def q9_straight(ctx):
    cpr_pair(ctx, 71, 96, 9.5)


def q9_bent(ctx):
    cpr_pair(ctx, 71, 96, 9.5, bent=True)


def chest_side(ctx, x0, x1, y, rise=0.0):
    """The front of a lying person's chest seen from the side, with a floor under it."""
    floor_band(ctx, y + 22, x0 - 10, x1 + 10)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, x0, y - rise, x1 - x0, 22 + rise, 11),
                    SHIRT)


PRESS_U = 14.0  # head radius of the rescuer whose arms press in the close-ups


def pressing_arms(ctx, x, hands_y, top_y, lean=0.0):
    """Straight arms coming down from above the picture to stacked hands whose heel is at
    (x, hands_y); lean moves the shoulders sideways (leaning on the chest)."""
    u = PRESS_U
    outfit = _outfit(RESCUER)
    figure.hand(ctx, (x - 0.7 * u, hands_y - 0.2 * u), 90, u, style.SKIN, "flat")
    figure.hand(ctx, (x - 0.6 * u, hands_y - 0.6 * u), 90, u, style.darker(style.SKIN, 0.06),
                "flat")
    figure.forearm(ctx, u, (x - 0.6 * u + lean, top_y), (x - 0.6 * u, hands_y - 0.7 * u),
                   outfit, hand_kind=None)


def q10_lean(ctx):
    chest_side(ctx, 20, 122, 62)
    pressing_arms(ctx, 71, 64, -4, lean=-6)
    style.arrow(ctx, 104, 20, 104, 54, 3.5, style.RED)


def q10_lift_high(ctx):
    chest_side(ctx, 20, 122, 66)
    pressing_arms(ctx, 71, 34, -12)
    ctx.set_dash([3, 3])
    style.limb(ctx, [(71, 38), (71, 64)], 1.2, style.INK)
    ctx.set_dash([])
    style.arrow(ctx, 104, 60, 104, 24, 3.5, style.RED)


def q10_pause(ctx):
    stopwatch(ctx, 56, 56, 28, 5 / 60)
    for x in (104, 116):
        style.fill_path(ctx, lambda c, x=x: style.rounded_rect_path(c, x - 4, 40, 8, 30, 3),
                        style.INK)


def q10_recoil(ctx):
    chest_side(ctx, 20, 122, 62, rise=6)
    pressing_arms(ctx, 71, 58, -8)
    style.arrow(ctx, 104, 64, 104, 36, 3.5, style.GREEN)
    style.arrow(ctx, 38, 64, 38, 36, 3.5, style.GREEN)


def face_up_head(ctx, cx, cy, r):
    """The figure model's head of someone lying on the back: crown to the right, face up."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(-1, 1)
    figure.head(ctx, (0, 0), -90, r, _outfit(SHIRT), "side", eyes="closed")
    ctx.restore()


def rescuer_hand(ctx, at, angle, sleeve_from, u=PRESS_U, kind="open"):
    """A rescuer's hand at `at` pointing along `angle`, its forearm coming from sleeve_from."""
    figure.forearm(ctx, u, sleeve_from, at, _outfit(RESCUER), hand_kind=None)
    figure.hand(ctx, at, angle, u, style.SKIN, kind)


def head_profile_scene(ctx, tilt, chin_down=False):
    """A lying person's head and shoulders seen from the side, face up, head on the right;
    tilt (degrees) tips the head back (+) or bends it forward (-). Answers the head's centre
    and radius."""
    floor_band(ctx, 92)
    r = 18
    reach = ((1 - figure.CHEST_AT) * figure.TORSO + figure.NECK) * r
    j = figure.lying_on_back(ctx, r, 96 - reach, 92,
                             figure.Outfit(SHIRT, trousers=style.BLUE, sleeves="short"),
                             head_tilt=tilt)
    return j["head"][0], j["head"][1], r


def q13_pillow(ctx):
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 78, 72, 48, 18, 9), style.GREY_LIGHT)
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, 78, 72, 48, 18, 9), style.GREY, 1.2)
    head_profile_scene(ctx, -26)


def q13_mask(ctx):
    cx, cy, r = head_profile_scene(ctx, 14)
    ctx.new_path()
    ctx.move_to(cx - r * 1.05, cy - r * 0.55)
    ctx.curve_to(cx - r * 0.6, cy - r * 1.9, cx + r * 0.7, cy - r * 1.9, cx + r * 0.9,
                 cy - r * 0.55)
    ctx.close_path()
    style.set_colour(ctx, style.with_alpha(style.LIGHT_BLUE, 0.7))
    ctx.fill_preserve()
    style.set_colour(ctx, style.BLUE)
    ctx.set_line_width(1.5)
    ctx.stroke()
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 5, cy - r * 2.2, 10, 10, 3),
                    style.BLUE)


def q13_tilt_lift(ctx):
    cx, cy, r = head_profile_scene(ctx, 20)
    # One hand on the forehead tilts the head back, two fingers lift the chin.
    rescuer_hand(ctx, (cx + 16, cy - r * 0.85), -100, (cx + 62, cy - r * 3.2), u=9)
    rescuer_hand(ctx, (cx - r * 1.15, cy + 2), -70, (-12, cy + 10), u=8, kind="fist")
    ctx.new_path()
    ctx.arc(cx + 2, cy + 6, r * 1.7, math.radians(200), math.radians(250))
    style.set_colour(ctx, style.GREEN)
    ctx.set_line_width(2.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def q13_chin_down(ctx):
    cx, cy, r = head_profile_scene(ctx, -30)
    rescuer_hand(ctx, (cx - 12, cy - 22), 140, (cx - 48, cy - 84), u=9)
    style.arrow(ctx, cx - 30, cy - 28, cx - 44, cy - 10, 2.5, style.RED)


def q15_one_second(ctx):
    stopwatch(ctx, 44, 56, 26, 1 / 60)
    chest_side(ctx, 84, 132, 62, rise=8)
    style.arrow(ctx, 108, 52, 108, 28, 3, style.GREEN)


def q15_five_seconds(ctx):
    stopwatch(ctx, 71, 56, 30, 5 / 60)


def q15_short_hard(ctx):
    face_closeup(ctx, 46, 56, 22)
    for i in range(5):
        a = math.radians(-40 + i * 20)
        x0, y0 = 80 + math.cos(a) * 6, 62 + math.sin(a) * 6
        style.limb(ctx, [(x0, y0), (x0 + math.cos(a) * 40, y0 + math.sin(a) * 40)], 4,
                   style.with_alpha(style.RED, 0.85))


def q15_ten_seconds(ctx):
    stopwatch(ctx, 71, 56, 30, 10 / 60)


def q18_bp(ctx):
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 20, 30, 52, 52, 10), style.WHITE)
    style.stroke_path(ctx, lambda c: style.rounded_rect_path(c, 20, 30, 52, 52, 10),
                      style.GREY_DARK, 1.5)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 28, 38, 36, 22, 4), style.SKY)
    for i in range(3):
        style.fill_path(ctx, lambda c, i=i: style.rounded_rect_path(c, 31 + i * 11, 44, 8, 12, 2),
                        style.INK)
    ctx.new_path()
    ctx.move_to(72, 60)
    ctx.curve_to(92, 64, 94, 80, 104, 72)
    style.set_colour(ctx, style.GREY_DARK)
    ctx.set_line_width(2.5)
    ctx.stroke()
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 98, 44, 28, 40, 8), style.BLUE_DARK)


def q18_phone(ctx):
    style.phone(ctx, 71, 54, 34, 64)


def q18_aed(ctx):
    aed(ctx, 71, 54, 52, 64)


def q18_extinguisher(ctx):
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 56, 34, 30, 62, 12), style.RED)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 62, 22, 18, 14, 3), style.INK)
    style.limb(ctx, [(80, 26), (98, 22), (104, 34)], 4, style.INK)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 60, 52, 22, 16, 3), style.WHITE)


PADS_U = 13.0  # head radius of the bare-chested person of the pad pictures


def q19_torso(ctx, pads):
    """The figure model's bare chest from the front, pads placed in head radii from the
    middle of the shoulders ((across to the person's left, down, angle) each)."""
    u = PADS_U
    shoulder = (71, 36)
    bare = figure.Outfit(style.SKIN, trousers=style.BLUE, sleeves="short")
    # The arms a little away from the body, so the side below the armpit shows.
    arms = (figure.Limb(angles=(150, 172)), figure.Limb(angles=(210, 188)))
    figure.person(ctx, u, (shoulder[0], shoulder[1] + figure.TORSO * u), 0.0, bare, 1, "front",
                  eyes="closed", legs_hidden=True, arms=arms)
    shade = style.darker(style.SKIN, 0.14)
    for side in (-1, 1):  # collarbones
        style.limb(ctx, [(shoulder[0] + side * 0.2 * u, shoulder[1] + 0.3 * u),
                         (shoulder[0] + side * 1.2 * u, shoulder[1] + 0.15 * u)], 0.9, shade)
    style.limb(ctx, [(shoulder[0], shoulder[1] + 0.45 * u), (shoulder[0], shoulder[1] + 2.2 * u)],
               0.8, shade)
    for (across, down, a) in pads:
        pad(ctx, shoulder[0] + across * u, shoulder[1] + down * u, 16, 22, a)


def q19_both_left(ctx):
    q19_torso(ctx, [(1.0, 1.1, 0), (1.0, 2.9, 0)])


def q19_stomach(ctx):
    q19_torso(ctx, [(-0.6, 3.7, 0), (0.6, 3.7, 0)])


def q19_correct(ctx):
    # Right pad below the right collarbone (the viewer's left), left pad on the left side
    # below the armpit (the viewer's right), its long side along the ribs.
    q19_torso(ctx, [(-0.85, 1.05, 0), (1.15, 2.6, -30)])


def q19_shoulders(ctx):
    q19_torso(ctx, [(-1.75, 0.2, 30), (1.75, 0.2, -30)])


def aed_scene(ctx, rescuer_hands):
    """A person on the floor with pads on, the AED beside the head; the caller adds people."""
    floor_band(ctx, 96)
    body = lying(ctx, 86, 96, U_AED)
    aed(ctx, 20, 76, 24, 30)
    hx, hy = body["chest"]
    style.limb(ctx, [(28, 78), (hx - 8, hy + 3)], 1.2, style.GREY_DARK)
    pad(ctx, hx - 6, hy + 2, 10, 7)
    if rescuer_hands:
        rescuer_cpr(ctx, body)
    return body


U_AED = 8.4  # head radius of the people in the AED pictures, units


def q20_keep_compressing(ctx):
    aed_scene(ctx, True)


def side_kneeler(ctx, body):
    """A rescuer kneeling behind the person's chest, upright, hands free."""
    hx, hy = body["chest"]
    k = kneeler(ctx, hx + U_AED * 2.4, 96, U_AED * 0.85, body=body)
    return k["shoulder"]


def q20_hold_hand(ctx):
    body = aed_scene(ctx, False)
    sh = side_kneeler(ctx, body)
    hx, hy = body["chest"]
    arm(ctx, [sh, (sh[0] - 2, sh[1] + 14), (hx + U_AED * 2.0, hy + U_AED * 1.2)], U_AED * 0.85)


def q20_move_pads(ctx):
    body = aed_scene(ctx, False)
    sh = side_kneeler(ctx, body)
    hx, hy = body["chest"]
    arm(ctx, [sh, (sh[0] - 10, sh[1] + 10), (hx - 2, hy - 1)], U_AED * 0.85)
    style.arrow(ctx, hx - 14, hy - 12, hx + 12, hy - 26, 2.5, style.RED)


def q20_stand_clear(ctx):
    aed_scene(ctx, False)
    style.wave_line(ctx, 8, 32, 52, 4, 8, style.GREEN, 1.6)
    clear_gesture(ctx, 128, 98, 6.2)


def q21_touching(ctx):
    body = aed_scene(ctx, False)
    aed(ctx, 20, 76, 24, 30, lit=True)
    sh = side_kneeler(ctx, body)
    hx, hy = body["chest"]
    arm(ctx, [sh, (sh[0] - 8, sh[1] + 12), (hx + 4, hy)], U_AED * 0.85)
    arm(ctx, [sh, (sh[0] - 30, sh[1] + 4), (22, 86)], U_AED * 0.85)
    cross_badge(ctx, 124, 18, 9)


def q21_clear_then_shock(ctx):
    aed_scene(ctx, False)
    aed(ctx, 20, 76, 24, 30, lit=True)
    clear_gesture(ctx, 128, 98, 6.2)
    style.hand(ctx, 20, 92, 5, angle=-90)


def q21_remove_pads(ctx):
    body = aed_scene(ctx, False)
    sh = side_kneeler(ctx, body)
    hx, hy = body["chest"]
    pad(ctx, hx + 4, hy - 18, 12, 9, -30)
    arm(ctx, [sh, (sh[0] - 8, sh[1] + 8), (hx + 8, hy - 18)], U_AED * 0.85)
    style.arrow(ctx, hx - 10, hy - 4, hx - 10, hy - 30, 2.5, style.RED)


def q21_switch_off(ctx):
    aed(ctx, 60, 54, 52, 64, off=True)
    style.circle(ctx, 108, 36, 14, style.GREY_DARK, shadow=True)
    power_icon(ctx, 108, 37, 7)


def q22_pulse(ctx):
    floor_band(ctx, 96)
    body = lying(ctx, 80, 96, U_AED)
    sh = side_kneeler(ctx, body)
    hx, hy = body["head"]
    arm(ctx, [sh, (sh[0] - 14, sh[1] + 6), (hx + U_AED * 1.3, hy + U_AED * 0.2)], U_AED * 0.85)
    stopwatch(ctx, 124, 20, 12, 1.0)


def q22_pads_off(ctx):
    q21_remove_pads(ctx)


def q22_resume(ctx):
    aed_scene(ctx, True)
    style.arrow(ctx, 124, 12, 124, 34, 2.5, style.GREEN)


def q22_wait(ctx):
    body = aed_scene(ctx, False)
    sh = side_kneeler(ctx, body)
    un = U_AED * 0.85 * FIGURE_SCALE
    arm(ctx, [sh, (sh[0] - 0.4 * un, sh[1] + 2.6 * un), (sh[0] - 1.2 * un, sh[1] + 5 * un)],
        U_AED * 0.85)
    stopwatch(ctx, 124, 20, 12, 0.5)


def q23_resume(ctx):
    aed_scene(ctx, True)


def q23_leave(ctx):
    floor_band(ctx, 96)
    lying(ctx, 60, 96, 6.6)
    standing(ctx, 122, 98, 6.4, shirt=RESCUER, facing="right")
    style.arrow(ctx, 100, 18, 134, 18, 2.5, style.RED)


def q23_stop(ctx):
    style.heart(ctx, 54, 56, 50, style.RED, shadow=True)
    stop_hand(ctx, 102, 56, 40)


def q23_power_cycle(ctx):
    aed(ctx, 50, 54, 48, 60, off=True)
    style.circle(ctx, 106, 54, 16, style.GREY_DARK, shadow=True)
    power_icon(ctx, 106, 55, 8)
    ctx.new_path()
    ctx.arc(106, 54, 24, math.radians(200), math.radians(500))
    style.set_colour(ctx, style.INK)
    ctx.set_line_width(2)
    ctx.stroke()


def q24_five_minutes(ctx):
    cpr_pair(ctx, 66, 96, 8.4)
    stopwatch(ctx, 118, 24, 14, 5 / 12)


def q24_hundred(ctx):
    cpr_pair(ctx, 66, 96, 8.4)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, 100, 8, 36, 20, 6), style.BLUE)
    style.text(ctx, "100", 118, 18, 12, style.WHITE, bold=True)


def q24_aed_on(ctx):
    aed(ctx, 52, 54, 48, 60, lit=True)
    style.circle(ctx, 106, 54, 16, style.GREEN, shadow=True)
    power_icon(ctx, 106, 55, 8)


def q24_help_takes_over(ctx):
    floor_band(ctx, 96)
    body = lying(ctx, 72, 96, 8.0)
    rescuer_cpr(ctx, body)
    standing(ctx, 130, 98, 5.6, facing="left")


def q25_later(ctx):
    cpr_pair(ctx, 66, 96, 8.4)
    style.phone(ctx, 128, 84, 10, 18, shadow=False)
    stopwatch(ctx, 124, 18, 11, 0.75)


def q25_speaker(ctx):
    cpr_pair(ctx, 62, 96, 8.4)
    phone_with(ctx, 126, 70, 30, "speaker")


def q25_text(ctx):
    phone_with(ctx, 71, 54, 66, "text")


def q25_search(ctx):
    phone_with(ctx, 71, 54, 66, "search")


RECOVERY_SCALE = 0.62  # the whole body lies across the card


def recovery_position(ctx, x, floor_y, u):
    """A person on their side seen from the front, head to the right: the lower leg straight,
    the upper leg bent at hip and knee with the knee on the floor in front, the lower arm
    forward on the floor, the upper hand under the cheek, the head tilted back to keep the
    airway open."""
    un = u * RECOVERY_SCALE
    outfit = _outfit(SHIRT)
    hip = (x, floor_y - (figure.HIP_HALF + 0.75) * un)
    legs = (figure.Limb(angles=(-90, -92), end_angle=-100),  # lower leg, along the floor
            figure.Limb(to=(x - 1.2 * un, floor_y - 0.45 * un), bend=1, end_angle=-100))
    sx = x + figure.TORSO * un
    cheek = (sx + figure.NECK * un * 0.75, floor_y - 0.55 * un)
    arms = (figure.Limb(angles=(175, 92), end_angle=90),  # lower arm forward on the floor
            figure.Limb(to=cheek, bend=1, end_angle=60))
    figure.person(ctx, un, hip, 90, outfit, 1, "front", head_tilt=-18, head_view="side",
                  eyes="closed", arms=arms, legs=legs)


def q26_recovery(ctx):
    floor_band(ctx, 96)
    recovery_position(ctx, 62, 96, 10)
    for i in range(2):
        style.wave_line(ctx, 116, 134, 30 + i * 7, 1.5, 8, style.LIGHT_BLUE, 1.4)


def q26_compress(ctx):
    cpr_pair(ctx, 71, 96, 9.5)


def q26_water(ctx):
    q1_water(ctx)


def q26_leave(ctx):
    q23_leave(ctx)


PICTURE_OPTIONS = {
    "MC_Q1a": q1_compress, "MC_Q1b": q1_water, "MC_Q1c": q1_safe, "MC_Q1d": q1_wait,
    # Question 2 shows its texts A2, A1, A4, A3 under a, b, c, d.
    "MC_Q2a": q2_splash, "MC_Q2b": q2_tap_shout, "MC_Q2c": q2_pulse, "MC_Q2d": q2_shake_head,
    "MC_Q9_left": q9_straight, "MC_Q9_right": q9_bent,
    "MC_Q10a": q10_lean, "MC_Q10b": q10_lift_high, "MC_Q10c": q10_pause, "MC_Q10d": q10_recoil,
    "MC_Q13a": q13_pillow, "MC_Q13b": q13_mask, "MC_Q13c": q13_tilt_lift, "MC_Q13d": q13_chin_down,
    "MC_Q15a": q15_one_second, "MC_Q15b": q15_five_seconds, "MC_Q15c": q15_short_hard,
    "MC_Q15d": q15_ten_seconds,
    "MC_Q18a": q18_bp, "MC_Q18b": q18_phone, "MC_Q18c": q18_aed, "MC_Q18d": q18_extinguisher,
    "MC_Q19a": q19_both_left, "MC_Q19b": q19_stomach, "MC_Q19c": q19_correct,
    "MC_Q19d": q19_shoulders,
    "MC_Q20a": q20_keep_compressing, "MC_Q20b": q20_hold_hand, "MC_Q20c": q20_move_pads,
    "MC_Q20d": q20_stand_clear,
    "MC_Q21a": q21_touching, "MC_Q21b": q21_clear_then_shock, "MC_Q21c": q21_remove_pads,
    "MC_Q21d": q21_switch_off,
    "MC_Q22a": q22_pulse, "MC_Q22b": q22_pads_off, "MC_Q22c": q22_resume, "MC_Q22d": q22_wait,
    "MC_Q23a": q23_resume, "MC_Q23b": q23_leave, "MC_Q23c": q23_stop, "MC_Q23d": q23_power_cycle,
    "MC_Q24a": q24_five_minutes, "MC_Q24b": q24_hundred, "MC_Q24c": q24_aed_on,
    "MC_Q24d": q24_help_takes_over,
    "MC_Q25a": q25_later, "MC_Q25b": q25_speaker, "MC_Q25c": q25_text, "MC_Q25d": q25_search,
    "MC_Q26a": q26_recovery, "MC_Q26b": q26_compress, "MC_Q26c": q26_water, "MC_Q26d": q26_leave,
}


def option_card(draw, chosen):
    surface, ctx = _surface(OPTION_W, OPTION_H)
    x, y, w, h = 3, 2.5, OPTION_W - 6, OPTION_H - 7
    fill = PALE_RED if chosen else PALE_BLUE
    rim = style.RED if chosen else style.LIGHT_BLUE
    style.panel(ctx, x, y, w, h, r=14, fill=fill, border=rim, border_width=3 if chosen else 2)
    ctx.save()
    style.rounded_rect_path(ctx, x + 2, y + 2, w - 4, h - 4, 12)
    ctx.clip()
    draw(ctx)
    ctx.restore()
    return surface


# ------------------------------------------------------------- body spots


def spot_frames(question, third_height):
    """Centres of the five marker pictures over the victim picture, in fractions of its
    width, from the picture's top-left corner; third_height is option 3's picture height.
    This is the screen's own cursor walk, repeated here so the markers can be aimed."""
    hc = VICTIM_ASPECT
    cx, cy = -0.55, 0.25 * hc
    centres = []
    for k in range(1, 6):
        px, py = cx, cy
        if k == 1:
            cx, cy = cx - 0.1, cy - 0.4 * hc
        elif k == 2:
            cx += 0.09
        elif k == 3:
            cx, cy = cx - 0.5, cy + third_height
        if question == 11:
            if k == 1:
                px, py = cx + 0.24, cy
                cx, cy = cx + 0.24, cy + 0.2 * hc
            elif k == 2:
                cx, cy = cx - 0.05, cy + 0.1 * hc
            elif k == 3:
                cx, cy = cx - 0.2, cy - 0.4 * hc
            elif k == 4:
                cy += 0.15 * hc
        if question == 5:
            if k == 2:
                px = cx + 0.1
            elif k == 3:
                px, py = cx + 0.6, cy - 0.4 * hc
        centres.append((px + 0.5, py + 0.25 * hc))
        cx += CURSOR_STEP
    return centres


# The victim lies on the back seen from above, head at the top; the person's right side is
# at the viewer's left. Spots in fractions of the picture's width from its top-left corner.
BODY_SHIFT = -0.01  # the whole figure sits this far left of the grid below
BODY_X = 0.24 + BODY_SHIFT
_SPOTS = {
    "right_shoulder": (0.125, 0.195),
    "left_shoulder": (0.355, 0.195),
    "right_arm": (0.055, 0.32),
    "belly": (0.2, 0.48),
    "left_ribs": (0.31, 0.41),
    "chest_centre": (0.24, 0.31),  # lower half of the breastbone
    "pad_right": (0.19, 0.255),  # below the right collarbone
    "pad_left": (0.328, 0.365),  # left side, below the armpit
    "left_arm": (0.44, 0.235),
    "upper_left_chest": (0.3, 0.255),
    "right_collarbone": (0.16, 0.2),
    "left_hand": (0.59, 0.1),
    "belly_left": (0.28, 0.45),
}
SPOTS = {name: (x + BODY_SHIFT, y) for name, (x, y) in _SPOTS.items()}

# Per question: option pictures in option order with their spot, option 3's picture height
# (fraction of C), which sets the second row of the cursor walk, and the correct options.
SPOT_QUESTIONS = {
    3: (0.40, [("MC_Q3a", "right_arm"), ("MC_Q3b", "right_shoulder"),
               ("MC_Q3c", "left_shoulder"), ("MC_Q3d", "belly"), ("MC_Q3e", "left_ribs")], (2, 3)),
    5: (0.33, [("MC_Q5a", "right_arm"), ("MC_Q5c", "pad_right"), ("MC_Q5e", "left_arm"),
               ("MC_Q5d", "belly"), ("MC_Q5b", "pad_left")], (2, 5)),
    11: (0.31, [("MC_Q11b", "right_collarbone"), ("MC_Q11e", "upper_left_chest"),
                ("MC_Q11d", "left_hand"), ("MC_Q11a", "chest_centre"),
                ("MC_Q11c", "belly_left")], (4,)),
}


def marker_layout(question):
    """(name, centre, spot, height) of each marker picture, all in fractions of C."""
    third, options, correct = SPOT_QUESTIONS[question]
    centres = spot_frames(question, third)
    layout = []
    for k, ((name, spot_name), centre) in enumerate(zip(options, centres), 1):
        spot = SPOTS[spot_name]
        dx, dy = spot[0] - centre[0], spot[1] - centre[1]
        need = 2 * (max(abs(dy) + SPOT_R, MARKER_R) + MARKER_PAD)
        height = third if k == 3 else need
        reach = max(abs(dx) + SPOT_R, MARKER_R) + MARKER_PAD
        if reach > MARKER_W / 2 or need > height + 1e-9:
            raise ValueError(f"question {question}: spot {spot_name} out of reach of option {k}")
        layout.append((name, centre, spot, height))
    return layout


def covered_share(layout):
    """For each marker, the share of its badge (the tap target at the picture's centre) that
    a later (topmost) picture covers."""
    shares = []
    for i, (_, spot, _, _) in enumerate(layout):
        hits = total = 0
        for a in range(24):
            for rr in (0.3, 0.65, 0.95):
                x = spot[0] + math.cos(a * math.pi / 12) * MARKER_R * rr
                y = spot[1] + math.sin(a * math.pi / 12) * MARKER_R * rr
                total += 1
                for _, c, _, h in layout[i + 1:]:
                    if abs(x - c[0]) <= MARKER_W / 2 and abs(y - c[1]) <= h / 2:
                        hits += 1
                        break
        shares.append(hits / total)
    return shares


def marker_picture(centre, spot, height, kind, chosen):
    """A badge at the picture's centre (where a finger taps and where the review puts its
    correct mark) with a pointer to the spot on the body."""
    w_units = MARKER_W * VICTIM_W
    h_units = height * VICTIM_W
    surface, ctx = _surface(w_units, h_units)
    bx, by = w_units / 2, h_units / 2
    sx = (spot[0] - centre[0] + MARKER_W / 2) * VICTIM_W
    sy = (spot[1] - centre[1] + height / 2) * VICTIM_W
    r = MARKER_R * VICTIM_W
    colour = style.RED if chosen else style.BLUE
    dist = math.hypot(sx - bx, sy - by)
    if dist > r:
        ux, uy = (sx - bx) / dist, (sy - by) / dist
        style.limb(ctx, [(bx + ux * r, by + uy * r), (sx, sy)], 3.2, style.WHITE)
        style.limb(ctx, [(bx + ux * r, by + uy * r), (sx, sy)], 1.6, colour)
    if kind == "pad":
        pw, ph = SPOT_R * VICTIM_W * 1.5, SPOT_R * VICTIM_W * 2.0
        spot_path = lambda c: style.rounded_rect_path(c, sx - pw / 2, sy - ph / 2, pw, ph, 2)
    else:
        spot_path = lambda c: style.circle_path(c, sx, sy, SPOT_R * VICTIM_W * 0.7)
    style.fill_path(ctx, spot_path, colour)
    style.stroke_path(ctx, spot_path, style.WHITE, 1.2)
    badge = lambda c: style.circle_path(c, bx, by, r)
    style.soft_shadow(ctx, badge, dy=1.5, spread=2)
    style.fill_path(ctx, badge, style.WHITE)
    style.ring(ctx, bx, by, r - 1.5, 3, colour)
    if kind == "pad":
        style.lightning_icon(ctx, bx, by, r * 1.2, colour)
    else:
        style.circle(ctx, bx, by, r * 0.38, colour)
    return surface


VICTIM_U = 0.072  # head radius of the person on the mat, fraction of C
VICTIM_FADE_FROM = 0.8  # of the picture's height: where the body starts to fade out
VICTIM_FADE_TO = 0.98  # and where it has gone


def victim_picture():
    """The person on the back seen from above (the figure model from the front), the right
    arm along the body, the left one raised clear of the side so both pad places show."""
    w, h = VICTIM_W, VICTIM_W * VICTIM_ASPECT
    surface, ctx = _surface(w, h)
    # The picture shows the person down to the hips: the body and the mat fade out towards
    # its lower edge instead of ending on a cut, and leave the last strip clear, so the
    # figure never meets the Confirm button that stands under it.
    ctx.push_group()
    mat = lambda c: style.rounded_rect_path(c, 0.01 * w, 0.02 * w, 0.62 * w, h - 0.03 * w, 18)
    style.fill_path(ctx, mat, style.with_alpha(style.FLOOR, 0.8))
    u = VICTIM_U * w
    bx = BODY_X * w
    shoulder_y = _SPOTS["right_shoulder"][1] * w
    hip = (bx, shoulder_y + figure.TORSO * u)
    outfit = figure.Outfit(SHIRT, trousers=style.INK, sleeves="short")
    ctx.save()
    ctx.new_path()
    ctx.rectangle(0, 0, w, h)
    ctx.clip()
    figure.person(ctx, u, hip, 0.0, outfit, 1, "front", eyes="closed",
                  arms=(figure.Limb(angles=(115, 20)), figure.Limb(angles=(200, 186))))
    # The breastbone, faint, so the spot on its lower half reads against it.
    shade = style.darker(SHIRT, 0.12)
    style.limb(ctx, [(bx, shoulder_y + 0.3 * u), (bx, shoulder_y + 1.9 * u)], 1.2, shade)
    ctx.restore()
    ctx.pop_group_to_source()
    fade = cairo.LinearGradient(0, VICTIM_FADE_FROM * h, 0, VICTIM_FADE_TO * h)
    fade.add_color_stop_rgba(0, 0, 0, 0, 1)
    fade.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.mask(fade)
    return surface


# ----------------------------------------------------------- boxes, marks


def box_picture(kind):
    # Wider than tall: the screens stack options one box height apart.
    surface, ctx = _surface(50, 42)
    path = lambda c: style.rounded_rect_path(c, 8, 3, 34, 34, 8)
    inner = lambda c: style.rounded_rect_path(c, 9.5, 4.5, 31, 31, 7)
    style.soft_shadow(ctx, path, dy=2, spread=2.5)
    if kind == "blue":
        style.fill_path(ctx, path, style.WHITE)
        style.stroke_path(ctx, inner, style.BLUE, 3)
    elif kind == "red":
        style.fill_path(ctx, path, style.RED)
        style.tick_mark(ctx, 25, 20, 24, style.WHITE, width=4.5)
    else:  # the tick of question 12's last option
        style.fill_path(ctx, path, style.WHITE)
        style.stroke_path(ctx, inner, style.RED, 3)
        style.tick_mark(ctx, 25, 20, 24, style.RED, width=4.5)
    return surface


def correct_mark():
    surface, ctx = _surface(60, 60)
    style.circle(ctx, 30, 30, 26, style.WHITE, shadow=True)
    style.badge(ctx, 30, 30, 22, style.GREEN, "tick", shadow=False)
    return surface


def wrong_mark():
    """The review's mark on an option the user chose wrongly: the correct mark's red twin, so
    that a chosen picture (a tick in a box) is not read as right."""
    surface, ctx = _surface(60, 60)
    style.circle(ctx, 30, 30, 26, style.WHITE, shadow=True)
    style.badge(ctx, 30, 30, 22, style.RED, "cross", shadow=False)
    return surface


def right_arrow():
    surface, ctx = _surface(22, 30)
    style.arrow(ctx, 3, 15, 20, 15, 4.5, style.BLUE, head=11)
    return surface


# ------------------------------------------------------------- situations


SITUATION_W, SITUATION_H = 160, 120


def situation_no_response():
    surface, ctx = _surface(SITUATION_W, SITUATION_H)
    style.panel(ctx, 3, 3, SITUATION_W - 6, SITUATION_H - 8, r=16, fill=style.SKY)
    floor_band(ctx, 100, 10, SITUATION_W - 10)
    body = lying(ctx, 82, 100, 9.0)
    hx, hy = body["chest"]
    k = kneeler(ctx, hx + 20, 100, 7.6, body=body)
    sh = k["shoulder"]
    # A hand on the near shoulder: tapping and shouting got no answer.
    arm(ctx, [sh, (sh[0] - 12, sh[1] + 16), (hx - 8, hy + 1)], 7.6)
    bubble(ctx, 128, 22, 32, 24)
    question_mark(ctx, 128, 20, 17, style.BLUE)
    return surface


def situation_compression():
    surface, ctx = _surface(SITUATION_W, SITUATION_H)
    style.panel(ctx, 3, 3, SITUATION_W - 6, SITUATION_H - 8, r=16, fill=style.SKY)
    floor_band(ctx, 102, 10, SITUATION_W - 10)
    body = lying(ctx, 82, 102, 9.5)
    rescuer_cpr(ctx, body)
    for i in range(3):
        y = 28 + i * 8
        style.limb(ctx, [(20, y), (34, y)], 1.8, style.with_alpha(style.INK, 0.4))
    style.arrow(ctx, 140, 26, 140, 52, 3, style.RED)
    return surface


# ------------------------------------------------------ window and buttons


def window():
    # Shown stretched to 0.9 W x 0.9 H at 70 % opacity: a plain card keeps its look.
    # Deep blue, so the app's white glowing texts read on it.
    surface, ctx = _surface(640, 360)
    style.panel(ctx, 6, 4, 628, 346, r=26, fill=style.mix(style.BLUE, style.BLUE_DARK, 0.4),
                border=style.LIGHT_BLUE, border_width=2.5)
    return surface


BUTTON_W, BUTTON_H = 200, 56


def button_picture(kind):
    surface, ctx = _surface(BUTTON_W, BUTTON_H)
    x, y, w, h = 6, 5, BUTTON_W - 12, BUTTON_H - 14
    cx, cy = BUTTON_W / 2, y + h / 2
    if kind == "unselected":
        style.button(ctx, x, y, w, h, fill=style.GREY, highlight=False)
        style.tick_mark(ctx, cx, cy, 30, style.lighter(style.GREY_DARK, 0.2), width=5)
    elif kind == "selected":
        style.button(ctx, x, y, w, h, fill=style.BLUE)
        style.tick_mark(ctx, cx, cy, 30, style.WHITE, width=5)
    elif kind == "review":
        style.button(ctx, x, y, w, h, fill=style.BLUE)
        # A page with lines under a magnifying glass.
        style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 18, cy - 14, 24, 28, 4),
                        style.WHITE)
        for i in range(3):
            style.limb(ctx, [(cx - 13, cy - 7 + i * 7), (cx - 1, cy - 7 + i * 7)], 2,
                       style.BLUE_DARK)
        style.ring(ctx, cx + 8, cy + 2, 9, 3.5, style.AMBER)
        style.limb(ctx, [(cx + 14.5, cy + 8.5), (cx + 21, cy + 15)], 4.5, style.AMBER)
    else:  # a plain background for localised labels
        style.button(ctx, x, y, w, h, fill=style.BLUE)
    return surface


# ------------------------------------------------------------ characters


def pass_rabbit():
    surface, ctx = _surface(213, 200)
    cx = 106
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, 190, 66, 7), (0, 0, 0, 0.1))
    white = style.rgb(250, 250, 252)
    inner = style.rgb(248, 200, 205)
    for s in (-1, 1):
        ctx.save()
        ctx.translate(cx + s * 22, 50)
        ctx.rotate(math.radians(s * 12))
        style.fill_path(ctx, lambda c: style.ellipse_path(c, 0, -16, 13, 40), white)
        style.fill_path(ctx, lambda c: style.ellipse_path(c, 0, -14, 6, 30), inner)
        ctx.restore()
    body = lambda c: style.ellipse_path(c, cx, 150, 50, 42)
    style.shadowed(ctx, body, white, dy=3, spread=4)
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, 158, 30, 26), style.rgb(240, 242, 248))
    headp = lambda c: style.circle_path(c, cx, 92, 42)
    style.shadowed(ctx, headp, white, dy=3, spread=4)
    for s in (-1, 1):
        ctx.new_path()
        ctx.arc(cx + s * 15, 90, 7, math.radians(200), math.radians(340))
        style.set_colour(ctx, style.INK)
        ctx.set_line_width(3)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
        style.circle(ctx, cx + s * 27, 103, 6, style.with_alpha(inner, 0.9))
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, 100, 4.5, 3.5), inner)
    ctx.new_path()
    ctx.arc(cx, 104, 9, math.radians(20), math.radians(160))
    style.set_colour(ctx, style.INK)
    ctx.set_line_width(2.5)
    ctx.stroke()
    # Arms raised in joy; a gold medal with a heart.
    for s in (-1, 1):
        style.limb(ctx, [(cx + s * 40, 138), (cx + s * 62, 112), (cx + s * 70, 92)], 14, white)
    style.limb(ctx, [(cx - 14, 128), (cx, 146), (cx + 14, 128)], 4, style.RED)
    style.circle(ctx, cx, 156, 16, style.AMBER, shadow=True)
    style.circle(ctx, cx, 156, 12, style.lighter(style.AMBER, 0.3))
    style.heart(ctx, cx, 157, 14, style.RED, shine=False)
    for i, (x, y) in enumerate(((30, 40), (184, 46), (22, 120), (192, 128))):
        style.star(ctx, x, y, 8 + (i % 2) * 3, style.AMBER)
    return surface



def fail_pig():
    surface, ctx = _surface(213, 200)
    cx = 106
    pink = style.rgb(247, 182, 190)
    dark = style.rgb(226, 140, 152)
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, 190, 66, 7), (0, 0, 0, 0.1))
    for s in (-1, 1):
        style.limb(ctx, [(cx + s * 26, 160), (cx + s * 28, 182)], 14, dark)
    body = lambda c: style.ellipse_path(c, cx, 146, 58, 40)
    style.shadowed(ctx, body, pink, dy=3, spread=4)
    for s in (-1, 1):
        ctx.new_path()
        ctx.move_to(cx + s * 20, 62)
        ctx.line_to(cx + s * 44, 50)
        ctx.line_to(cx + s * 40, 80)
        ctx.close_path()
        style.set_colour(ctx, dark)
        ctx.fill()
    headp = lambda c: style.circle_path(c, cx, 98, 44)
    style.shadowed(ctx, headp, pink, dy=3, spread=4)
    style.fill_path(ctx, lambda c: style.ellipse_path(c, cx, 112, 20, 14), dark)
    for s in (-1, 1):
        style.fill_path(ctx, lambda c, s=s: style.ellipse_path(c, cx + s * 7, 112, 3.5, 5),
                        style.darker(dark, 0.3))
        style.circle(ctx, cx + s * 18, 90, 4, style.INK)
        # Brows slanting down at the outside: a sorry face, not an angry one.
        style.limb(ctx, [(cx + s * 12, 78), (cx + s * 24, 82)], 2.5, style.INK)
    ctx.new_path()
    ctx.arc(cx, 138, 9, math.radians(200), math.radians(340))
    style.set_colour(ctx, style.INK)
    ctx.set_line_width(2.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    drop(ctx, cx + 28, 104, 4)
    # An open book in its hands: study and try again.
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 30, 150, 60, 30, 4), style.BLUE)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx - 27, 152, 26, 25, 2), style.WHITE)
    style.fill_path(ctx, lambda c: style.rounded_rect_path(c, cx + 1, 152, 26, 25, 2), style.WHITE)
    for i in range(3):
        style.limb(ctx, [(cx - 22, 158 + i * 6), (cx - 6, 158 + i * 6)], 1.4, style.GREY)
        style.limb(ctx, [(cx + 6, 158 + i * 6), (cx + 22, 158 + i * 6)], 1.4, style.GREY)
    return surface


# ------------------------------------------------------------------ entry


def generate(out_dir):
    written = []
    for name, draw in PICTURE_OPTIONS.items():
        _save(option_card(draw, False), out_dir, name + "_blue.png", written)
        _save(option_card(draw, True), out_dir, name + "_red.png", written)
    for question in SPOT_QUESTIONS:
        layout = marker_layout(question)
        for (name, _, spot, _), share in zip(layout, covered_share(layout)):
            if share > MAX_COVERED:
                raise ValueError(f"{name}: a later marker picture covers {share:.0%} of it")
        kind = "pad" if question == 5 else "ring"
        for name, centre, spot, height in layout:
            _save(marker_picture(centre, spot, height, kind, False), out_dir, name + "_blue.png",
                  written)
            _save(marker_picture(centre, spot, height, kind, True), out_dir, name + "_red.png",
                  written)
    _save(victim_picture(), out_dir, "victim.png", written)
    _save(box_picture("blue"), out_dir, "MC_Q4_box_blue.png", written)
    _save(box_picture("red"), out_dir, "MC_Q4_box_red.png", written)
    _save(box_picture("tick"), out_dir, "tick.png", written)
    _save(correct_mark(), out_dir, "total_correct.png", written)
    _save(wrong_mark(), out_dir, "wrong_mark.png", written)
    _save(right_arrow(), out_dir, "rightArrow.png", written)
    _save(situation_no_response(), out_dir, "MC_Q4_no_response.png", written)
    _save(situation_compression(), out_dir, "MC_Q7_chest_compression.png", written)
    _save(window(), out_dir, "mcWindow.png", written)
    _save(button_picture("unselected"), out_dir, "unselectedBtn.png", written)
    _save(button_picture("selected"), out_dir, "selectedBtn.png", written)
    _save(button_picture("review"), out_dir, "reviewAnswerBtn.png", written)
    _save(button_picture("plain"), out_dir, "btnBg.png", written)
    _save(pass_rabbit(), out_dir, "passRabbit.png", written)
    _save(fail_pig(), out_dir, "failPig.png", written)
    print(f"  quest: {len(written)} pictures")
    return written
