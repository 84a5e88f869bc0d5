"""Pictures of the teaching guide: step sheets, arrows, icons and panels.

Every step picture is an image sheet of equal frames laid out left to right;
the frame sizes below are the ones the guide's step table expects, so a sheet
must never change size without the table changing with it. Two-frame sheets
show the two phases of the action (push and release, tilt and lift); the
player alternates them, so frame 2 must differ from frame 1 only by the
movement being taught.

Drawing is plain cairo in a 300 x 300 unit frame space, scaled to the frame's
pixel size. Everything is deterministic: no randomness, no system time.
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

import cairo

import figure
import style


SHIRT = style.LIGHT_BLUE  # the person being helped
BYSTANDER = style.AMBER
FRAME = 300  # frame units (and pixels) of a standard step frame, both ways
TALL_FRAME_H = 320  # the two arm-posture steps stand in taller frames
CARD_MARGIN = 8  # frame units between a frame's edge and its card
CARD_RADIUS = 34

OUT_SUBDIR = os.path.join("Images", "Guide")


# --------------------------------------------------------------- the frame


# The camera of the frame being drawn: the box its scene takes (people, props, marks) in
# frame units, found by drawing the frames once without card and floor; card() then zooms the
# scene about that box's centre so that the scene fills the card. None: as drawn.
SCENE_BOX = None
FRAME_MATRIX = None  # the context's matrix at the frame's top left, in frame units
MEASURING = False
FILL = 0.9  # of the card's width or height that a scene fills
MAX_ZOOM = 1.8


# Close-ups: the part of a scene (in the units its card is drawn in) that its card shows,
# where the whole scene would leave what the step teaches too small to see.
FOCUS_BOXES = {
    # The hands on the lower half of the breastbone, the straight arms above them.
    "chestCompression.png": (116, 108, 122, 132),
    "cprSmall.png": (116, 108, 122, 132),
}
FOCUS = None
MAX_FOCUS_ZOOM = 2.6


def camera(ctx, w, h):
    """Moves the scene's box onto the card's centre, as large as the card holds it."""
    m = CARD_MARGIN
    if FOCUS is not None:
        x, y, bw, bh = FOCUS
        most = MAX_FOCUS_ZOOM
    elif SCENE_BOX is not None and FRAME_MATRIX is not None:
        # The box from the frame's own units into the units the card is drawn in.
        bx, by, bw, bh = SCENE_BOX
        corners = [ctx.device_to_user(*FRAME_MATRIX.transform_point(px, py))
                   for px, py in ((bx, by), (bx + bw, by + bh))]
        (x, y), (x1, y1) = corners
        bw, bh = x1 - x, y1 - y
        most = MAX_ZOOM
    else:
        return
    zoom = min(FILL * (w - 2 * m) / bw, FILL * (h - 2 * m) / bh, most)
    if zoom <= 1.0:
        return
    ctx.translate(w / 2, h / 2)
    ctx.scale(zoom, zoom)
    ctx.translate(-(x + bw / 2), -(y + bh / 2))


def card(ctx, w=FRAME, h=FRAME, color=style.SKY):
    """The rounded sky card every step frame stands on, with a floor band. Whatever the frame
    draws after it stays inside it (the frame's drawing is clipped to the card), through the
    frame's camera."""
    if MEASURING:
        return
    m = CARD_MARGIN
    style.fill_rounded(ctx, m, m, w - 2 * m, h - 2 * m, CARD_RADIUS, color, shadow=True)
    ctx.new_path()
    style.rounded_rect_path(ctx, m, m, w - 2 * m, h - 2 * m, CARD_RADIUS)
    ctx.clip()
    camera(ctx, w, h)


def floor(ctx, y, w=FRAME, h=FRAME):
    """The floor band from y down, across the whole card (which clips it) whatever the camera
    shows of the scene."""
    if MEASURING:
        return
    ctx.save()
    ctx.rectangle(-10 * w, y, 21 * w, 10 * h)
    style.set_colour(ctx, style.FLOOR)
    ctx.fill()
    ctx.restore()


# ----------------------------------------------------------------- people


def head_profile(ctx, x, y, r, facing, skin=style.SKIN, hair=style.HAIR, eyes_closed=False,
                 mouth_open=False, hair_style="short"):
    """The figure model's head in profile; facing is +1 (right) or -1 (left)."""
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(1 if facing > 0 else -1, 1)
    figure.head(ctx, (0, 0), 0, r, figure.Outfit(skin=skin, hair=hair, hair_style=hair_style),
                "side", "closed" if eyes_closed else "open", "open" if mouth_open else "closed")
    ctx.restore()


# Every person is the app's one figure model; these place it the way the guide's scenes do.
KNEEL_U = 12.5  # head radius of a kneeling rescuer in a 300-unit frame
STAND_U = 13.0  # head radius of a standing adult at height 1 (about 178 units tall)
LYING_U = 13.0  # head radius of the person on the floor at scale 1
VICTIM_HEAD_AHEAD = 62  # units from the given chest x to the head of the person on the floor


def _outfit(shirt, skin=style.SKIN, hair=style.HAIR, hair_style="short", trousers=None,
            sleeves=None):
    if shirt == style.TEAL:
        return figure.Outfit(style.TEAL, trousers=trousers, skin=skin, hair=hair,
                             hair_style=hair_style, stripe=style.WHITE)
    return figure.Outfit(shirt, trousers=trousers or style.BLUE, skin=skin, hair=hair,
                         hair_style=hair_style, sleeves=sleeves or "short")


def victim_supine(ctx, chest_x, floor_y, facing=1, squash=0.0, skin=style.SKIN, head_tilt=0.0,
                  eyes_closed=True, scale=1.0):
    """The person being helped, lying on the back, head towards `facing`.

    squash pushes the chest down by that many units (a compression); head_tilt (radians)
    tips the head back. Returns the useful anchor points of the body.
    """
    u = LYING_U * scale
    # The scenes place the rescuer by the head: keep the head where they expect it.
    head_reach = ((1 - figure.CHEST_AT) * figure.TORSO + figure.NECK) * u
    chest_x += facing * (VICTIM_HEAD_AHEAD * scale - head_reach)
    style.ground_shadow(ctx, chest_x - facing * 4 * u, floor_y + 2, 7.5 * u, 0.5 * u)
    outfit = figure.Outfit(SHIRT, trousers=style.BLUE, skin=skin, sleeves="short")
    j = figure.lying_on_back(ctx, u, chest_x, floor_y, outfit, head_right=facing > 0,
                             head_tilt=math.degrees(head_tilt),
                             eyes="closed" if eyes_closed else "open", chest_drop=squash)
    return {"chest": j["chest"], "hip": j["hip"], "shoulder": j["shoulder"], "head": j["head"],
            "body_y": j["hip"][1], "u": u}


def kneeling_rescuer(ctx, knee_x, floor_y, facing, shoulder, hands, uniform=style.TEAL,
                     skin=style.SKIN, head_offset=(0, 0), elbow=None, hands_drawn=True,
                     mouth_open=False, hair=style.HAIR, part="all"):
    """A rescuer kneeling on the floor near knee_x, facing `facing`, shoulders at `shoulder`,
    arms to `hands`.

    part "body" draws all but the arms, "arms" only the arms, so that the
    person on the floor can be drawn between the two. head_offset bends the head forward
    (a positive y: looking down, as when listening at the mouth).
    """
    outfit = _outfit(uniform, skin, hair)
    if part == "arms":
        rescuer_arms(ctx, shoulder, hands, uniform, skin, elbow, hands_drawn)
        return None
    u = KNEEL_U
    f = 1 if facing > 0 else -1
    knee_y = floor_y - 0.5 * u
    hip_guess = (knee_x - f * 0.6 * u, knee_y - figure.THIGH * u * 0.95)
    lean = figure.angle_of(((shoulder[0] - hip_guess[0]) * f, shoulder[1] - hip_guess[1]))
    axis = figure.direction(lean)
    hip = (shoulder[0] - f * axis[0] * figure.TORSO * u, shoulder[1] - axis[1] * figure.TORSO * u)
    # The knees on the floor near knee_x, the shins lying flat behind them.
    thigh = figure.angle_of(((knee_x - hip[0]) * f, knee_y - hip[1]))
    legs = (figure.Limb(angles=(thigh, -90), end_angle=-100),
            figure.Limb(angles=(thigh - 6, -92), end_angle=-100))
    tilt = -min(45.0, head_offset[1] * 1.6)
    style.ground_shadow(ctx, knee_x - f * 1.2 * u, floor_y + 2, 3.2 * u, 0.45 * u)
    j = figure.person(ctx, u, hip, lean, outfit, f, "side", head_tilt=tilt, legs=legs,
                      mouth="open" if mouth_open else "closed", layer="body")
    if part == "all":
        rescuer_arms(ctx, shoulder, hands, uniform, skin, elbow, hands_drawn)
    return {"hip": j["hip"], "head": j["head"]}


def rescuer_arms(ctx, shoulder, hands, uniform=style.TEAL, skin=style.SKIN, elbow=None,
                 hands_drawn=True):
    outfit = _outfit(uniform, skin)
    for h in hands:
        figure.arm(ctx, KNEEL_U, shoulder, h, outfit, bend=-1,
                   hand_kind="open" if hands_drawn else None, elbow=elbow)


def standing_person(ctx, x, floor_y, facing, shirt, skin=style.SKIN, hair=style.HAIR,
                    arm_left=None, arm_right=None, height=1.0, mouth_open=False,
                    hair_style="short", front=False, legs=style.BLUE):
    """A standing adult; arm_* are hand positions (None: hanging)."""
    u = STAND_U * height
    style.ground_shadow(ctx, x, floor_y + 2, 2.6 * u, 0.45 * u)
    outfit = _outfit(shirt, skin, hair, hair_style, trousers=legs)
    if front:
        arms = tuple(figure.Limb(to=h, bend=1 if k == 0 else -1) if h else None
                     for k, h in enumerate((arm_right, arm_left)))
    else:
        near, far = (arm_right, arm_left) if facing > 0 else (arm_left, arm_right)
        arms = tuple(figure.Limb(to=h, bend=-1) if h else None for h in (near, far))
    j = figure.standing(ctx, u, x, floor_y, outfit, facing, "front" if front else "side",
                        arms=arms, mouth="open" if mouth_open else "closed")
    neck = figure.add(j["shoulder"], (0, -1), 0.4 * u)
    return {"neck": neck, "hip": j["hip"], "head": j["head"]}


def phone(ctx, x, y, w, h, screen=style.LIGHT_BLUE, angle=0.0):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    style.fill_rounded(ctx, -w / 2, -h / 2, w, h, w * 0.22, style.INK)
    style.fill_rounded(ctx, -w / 2 + w * 0.12, -h / 2 + h * 0.1, w * 0.76, h * 0.72, w * 0.1,
                       screen)
    ctx.restore()


def sound_waves(ctx, x, y, facing, count=3, color=style.INK, alpha=0.6, size=1.0):
    for i in range(count):
        r = (12 + i * 9) * size
        ctx.new_path()
        a = 0 if facing > 0 else math.pi
        ctx.arc(x, y, r, a - 0.6, a + 0.6)
        ctx.set_line_width(3.5 * size)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        style.set_colour(ctx, color, alpha)
        ctx.stroke()


def aed_box(ctx, x, y, w, h, open_lid=False, lit=False):
    """The defibrillator seen from the front: green case, heart-bolt badge."""
    style.fill_rounded(ctx, x - w / 2, y - h / 2, w, h, w * 0.14, style.GREEN, shadow=True)
    style.fill_rounded(ctx, x - w / 2 + w * 0.08, y - h / 2 + h * 0.1, w * 0.84, h * 0.8, w * 0.1,
                 style.WHITE, 0.95)
    style.simple_heart(ctx, x, y - h * 0.06, w * 0.42, style.RED)
    style.bolt(ctx, x, y - h * 0.06, w * 0.26, style.WHITE)
    style.label(ctx, "AED", x, y + h * 0.28, w * 0.18, style.darken_to(style.GREEN, style.WHITE))
    style.limb(ctx, [(x - w * 0.2, y - h / 2 - 4), (x + w * 0.2, y - h / 2 - 4)], 7, style.INK)


# ------------------------------------------------------------------ sheets


class Sheet:
    """An image sheet of `frames` equal frames, drawn by `draw(ctx, i)`."""

    def __init__(self, name, frames, draw, frame_w=FRAME, frame_h=FRAME, sheet_w=None,
                 space=(FRAME, FRAME), sheet_frames=None):
        self.name = name
        self.frames = frames
        self.draw = draw
        self.frame_w = frame_w
        self.frame_h = frame_h
        self.sheet_frames = sheet_frames or frames
        self.sheet_w = sheet_w or frame_w * self.sheet_frames
        self.space = space

    def scene_box(self):
        """The box that the frames' scenes take together, in frame units: one camera for every
        frame, so that the movement between frames stays what it is."""
        global MEASURING
        recording = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
        ctx = cairo.Context(recording)
        MEASURING = True
        try:
            for i in range(self.sheet_frames):
                ctx.save()
                ctx.scale(self.frame_w / self.space[0], self.frame_h / self.space[1])
                self.draw(ctx, min(i, self.frames - 1) if self.frames > 1 else i)
                ctx.restore()
        finally:
            MEASURING = False
        x, y, w, h = recording.ink_extents()
        return (x, y, w, h) if w > 0 and h > 0 else None

    def render(self, path):
        global SCENE_BOX, FRAME_MATRIX, FOCUS
        SCENE_BOX = self.scene_box()
        FOCUS = FOCUS_BOXES.get(self.name)
        surf, ctx = style.canvas(self.sheet_w, self.frame_h)
        for i in range(self.sheet_frames):
            ctx.save()
            ctx.translate(i * self.frame_w, 0)
            ctx.rectangle(0, 0, self.frame_w, self.frame_h)
            ctx.clip()
            FRAME_MATRIX = ctx.get_matrix()
            ctx.scale(self.frame_w / self.space[0], self.frame_h / self.space[1])
            self.draw(ctx, min(i, self.frames - 1) if self.frames > 1 else i)
            ctx.restore()
        style.save_png(surf, path)


# ------------------------------------------------- steps 1-3: safety, response, help

FLOOR_Y = 236


def warning_sign(ctx, x, y, size):
    s = size
    ctx.new_path()
    pts = [(x, y - s * 0.55), (x + s * 0.6, y + s * 0.45), (x - s * 0.6, y + s * 0.45)]
    style.fill_polygon(ctx, [(p[0], p[1] + 3) for p in pts], (0, 0, 0), style.SHADOW_ALPHA)
    style.rounded_polygon(ctx, pts, s * 0.14, style.AMBER)
    style.limb(ctx, [(x, y - s * 0.22), (x, y + s * 0.12)], s * 0.1, style.INK)
    style.fill_circle(ctx, x, y + s * 0.3, s * 0.06, style.INK)


def check_badge(ctx, x, y, r, color=style.GREEN):
    style.fill_circle(ctx, x, y + 3, r, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_circle(ctx, x, y, r, color)
    style.limb(ctx, [(x - r * 0.45, y + r * 0.02), (x - r * 0.1, y + r * 0.35), (x + r * 0.48,
                                                                                 y - r * 0.3)],
         r * 0.22, style.WHITE)


def draw_scene_safety(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    victim_supine(ctx, 210, FLOOR_Y, facing=1, scale=0.7)
    look = -1 if i == 0 else 1
    standing_person(ctx, 124, FLOOR_Y, look, style.TEAL, height=0.95)
    if i == 0:
        warning_sign(ctx, 46, 96, 46)
        style.line(ctx, [(100, 102), (74, 100)], 3, style.INK, 0.5, dash=[5, 6])
    else:
        check_badge(ctx, 240, 70, 24)
        style.line(ctx, [(148, 104), (214, 86)], 3, style.INK, 0.5, dash=[5, 6])


def draw_call_victim(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    # rescuer kneels at the head, leaning over the face and calling out
    kneeling_rescuer(ctx, 250, FLOOR_Y, -1, (218, 138), [(206, 196)], mouth_open=True,
                     head_offset=(-6, 6), part="body")
    victim_supine(ctx, 110, FLOOR_Y, facing=1)
    rescuer_arms(ctx, (218, 138), [(200, 198)])
    sound_waves(ctx, 186, 114, -1, count=2 if i == 0 else 3, size=1.0 if i == 0 else 1.25)


def draw_tap_shoulder(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    lift = 0 if i == 1 else -16
    sh = (196, 132)
    kneeling_rescuer(ctx, 236, FLOOR_Y, -1, sh, [], part="body")
    v = victim_supine(ctx, 110, FLOOR_Y, facing=1)
    shoulder = v["shoulder"]
    rescuer_arms(ctx, sh, [(shoulder[0] - 6, shoulder[1] - 16 + lift),
                           (shoulder[0] + 12, shoulder[1] - 14 + lift)], elbow=(178, 170))
    if i == 1:
        for a in (-0.9, -0.4, 0.1):
            x0 = shoulder[0] + 4 + 26 * math.cos(a - math.pi / 2)
            y0 = shoulder[1] - 22 + 26 * math.sin(a - math.pi / 2)
            x1 = shoulder[0] + 4 + 38 * math.cos(a - math.pi / 2)
            y1 = shoulder[1] - 22 + 38 * math.sin(a - math.pi / 2)
            style.line(ctx, [(x0, y0), (x1, y1)], 4, style.RED, 0.8)


def draw_ask_bystander(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    kneeling_rescuer(ctx, 115, FLOOR_Y, 1, (120, 146), [], mouth_open=(i == 0), part="body")
    victim_supine(ctx, 120, FLOOR_Y + 14, facing=-1, scale=0.7)
    point = (178, 132) if i == 0 else (160, 168)
    rescuer_arms(ctx, (120, 146), [point])
    by = standing_person(ctx, 232, FLOOR_Y, -1, BYSTANDER, skin=style.SKIN_DARK,
                         arm_left=(214, 76) if i == 1 else None, hair_style="long")
    if i == 0:
        sound_waves(ctx, 150, 106, 1, count=2)
        phone(ctx, 212, 150, 14, 24)
    else:
        phone(ctx, 218, 78, 14, 24, angle=-0.3)
        sound_waves(ctx, 254, 60, 1, count=2, color=style.BLUE)
        style.fill_rounded(ctx, 150, 34, 44, 30, 10, style.WHITE, shadow=True)
        phone_icon_glyph(ctx, 172, 49, 9, style.RED)
    return by


def phone_icon_glyph(ctx, x, y, s, color):
    """A telephone handset glyph, for the emergency call."""
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(-0.6)
    style.limb(ctx, [(-s, 0), (s, 0)], s * 0.55, color)
    style.fill_circle(ctx, -s, 0.35 * s, s * 0.45, color)
    style.fill_circle(ctx, s, 0.35 * s, s * 0.45, color)
    ctx.restore()


def aed_cabinet(ctx, x, y, w, h, empty=False):
    style.fill_rounded(ctx, x - w / 2, y - h / 2, w, h, 10, style.WHITE, shadow=True)
    style.fill_rounded(ctx, x - w / 2 + 5, y - h / 2 + 5, w - 10, h - 10, 8, style.SKY)
    if not empty:
        aed_box(ctx, x, y + 6, w * 0.7, h * 0.6)
    style.fill_rounded(ctx, x - w / 2, y - h / 2 - 26, w, 22, 6, style.GREEN)
    style.simple_heart(ctx, x - 8, y - h / 2 - 15, 13, style.WHITE)
    style.bolt(ctx, x + 10, y - h / 2 - 15, 14, style.WHITE)


def draw_look_for_aed(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    aed_cabinet(ctx, 220, 110, 72, 76, empty=(i == 1))
    if i == 0:
        standing_person(ctx, 90, FLOOR_Y, 1, BYSTANDER, skin=style.SKIN_DARK, arm_right=(150, 96),
                        hair_style="long")
        style.motion_lines(ctx, 36, 150, 26, 3, 12, False, alpha=0.3)
    else:
        standing_person(ctx, 130, FLOOR_Y, -1, BYSTANDER, skin=style.SKIN_DARK,
                        arm_left=(112, 160), arm_right=(148, 160), hair_style="long")
        aed_box(ctx, 130, 172, 56, 46)
        style.motion_lines(ctx, 176, 150, 30, 3, 12, False, alpha=0.3)


# ------------------------------------------------------- steps 4-6: breathing


def stopwatch(ctx, x, y, r, fraction):
    style.fill_circle(ctx, x, y + 3, r + 6, (0, 0, 0), style.SHADOW_ALPHA)
    style.limb(ctx, [(x, y - r - 6), (x, y - r - 12)], 8, style.INK)
    style.fill_circle(ctx, x, y, r + 6, style.INK)
    style.fill_circle(ctx, x, y, r, style.WHITE)
    ctx.new_path()
    ctx.move_to(x, y)
    ctx.arc(x, y, r - 4, -math.pi / 2, -math.pi / 2 + 2 * math.pi * fraction)
    ctx.close_path()
    style.set_colour(ctx, style.RED, 0.85)
    ctx.fill()
    style.fill_circle(ctx, x, y, 3, style.INK)


def look_listen_pose(ctx, victim_x, victim_facing=1, uniform=style.TEAL):
    """Rescuer kneeling at the head with a cheek over the mouth, eyes to the chest."""
    kneeling_rescuer(ctx, 238, FLOOR_Y, -1, (212, 172), [], head_offset=(-14, 24),
                     part="body", uniform=uniform)
    v = victim_supine(ctx, victim_x, FLOOR_Y, facing=victim_facing)
    rescuer_arms(ctx, (212, 172), [(196, 212)])
    return v


def draw_check_breathing(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    v = look_listen_pose(ctx, 100)
    style.line(ctx, [(190, 166), (v["chest"][0] + 4, v["chest"][1] - 24)], 3, style.INK, 0.5,
               dash=[5, 6])
    stopwatch(ctx, 70, 84, 30, 10 / 60.0)


def chest_section(ctx, cx, base_y, width, rise, shirt=SHIRT, skin=style.SKIN, face=True):
    """A close-up of a person lying face up: chest, neck and head in profile."""
    style.ground_shadow(ctx, cx, base_y + 4, width * 0.55, 7)
    top = base_y - 46 - rise
    ctx.new_path()
    ctx.move_to(cx - width / 2, base_y)
    ctx.line_to(cx - width / 2, top + 10)
    ctx.curve_to(cx - width / 4, top - 4, cx + width / 6, top - 4, cx + width * 0.32, top + 8)
    ctx.line_to(cx + width * 0.32, base_y)
    ctx.close_path()
    style.set_colour(ctx, shirt)
    ctx.fill()
    if face:
        nx = cx + width * 0.32
        style.limb(ctx, [(nx - 4, base_y - 22), (nx + 18, base_y - 24)], 22, skin)
        ctx.save()
        ctx.translate(nx + 44, base_y - 30)
        ctx.rotate(math.pi / 2)
        head_profile(ctx, 0, 0, 30, -1, skin=skin, eyes_closed=True)
        ctx.restore()
    return top


def cheek_over_mouth(ctx, v, lift=0.55, mouth="closed"):
    """The rescuer bent down beside the person's head, cheek and ear just over their mouth
    and nose, eyes turned along the chest (look, listen and feel); lift raises the head in
    head radii. Answers the eye, for a line of sight."""
    u = AIRWAY_U
    torso, tilt = 118.0, 62.0
    head_angle = torso - tilt
    m = v["mouth"]
    ear = face_point({"head": (0.0, 0.0)}, u, -1, head_angle, (-0.12, 0.12))
    head_at = (m[0] - ear[0] + 0.2 * u, m[1] - ear[1] - (lift + 0.35) * u)
    figure.bust(ctx, u, head_at, torso=torso, outfit=_outfit(style.TEAL, sleeves="long"),
                facing=-1, head_tilt=tilt, mouth=mouth)
    return face_point({"head": head_at}, u, -1, head_angle, (0.62, -0.08))


def chest_rise(ctx, v, up):
    """Arrows over the chest: rising (green, up) or falling (grey, down)."""
    u = AIRWAY_U
    x0 = v["head"][0] - 4.4 * u
    for x in (x0, x0 + 1.6 * u):
        y = FLOOR_Y - 2.5 * u
        if up:
            style.arrow_shape(ctx, x, y + 0.2 * u, x, y - 1.0 * u, 6, 12, style.GREEN)
        else:
            style.arrow_shape(ctx, x, y - 1.0 * u, x, y + 0.1 * u, 6, 12, style.GREY_DARK)


def draw_observe_chest(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    v = airway_victim(ctx, AIRWAY_TILT, chest_x=140)
    eye = cheek_over_mouth(ctx, v)
    style.line(ctx, [eye, (v["head"][0] - 3.6 * AIRWAY_U, FLOOR_Y - 2.0 * AIRWAY_U)], 3,
               style.INK, 0.45, dash=[5, 6])
    chest_rise(ctx, v, i == 1)


def breath_puffs(ctx, x, y, facing, n=3, alpha=0.55):
    for k in range(n):
        style.fill_ellipse(ctx, x + facing * k * 16, y - k * 12, 8 + k * 3, 6 + k * 2, style.WHITE,
                           alpha)
        ctx.new_path()


def draw_observe_breath(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    v = airway_victim(ctx, AIRWAY_TILT, chest_x=140)
    cheek_over_mouth(ctx, v, lift=0.9)
    if i == 1:
        m = v["mouth"]
        for k in range(3):
            style.fill_ellipse(ctx, m[0] - 2 + k * 4, m[1] - 10 - k * 10, 5 + k * 2, 4 + k * 1.5,
                               style.LIGHT_BLUE, 0.8)
        sound_waves(ctx, m[0] + 40, m[1] - 70, 1, count=2, color=style.BLUE, size=0.8)


# ------------------------------------------------------ steps 7-12: compressions


def draw_place_victim(ctx, i):
    w, h = 490, 276
    m = CARD_MARGIN
    style.fill_rounded(ctx, m, m, w - 2 * m, h - 2 * m, CARD_RADIUS, style.SKY, shadow=True)
    fy = 214
    ctx.save()
    style.rounded_rect_path(ctx, m, m, w - 2 * m, h - 2 * m, CARD_RADIUS)
    ctx.clip()
    ctx.rectangle(0, fy, w, h)
    style.set_colour(ctx, style.FLOOR)
    ctx.fill()
    ctx.restore()
    # a firm flat surface under the person
    style.fill_rounded(ctx, 60, fy - 6, 360, 12, 6, style.GREY_DARK, 0.6)
    kneeling_rescuer(ctx, 250, fy, 1, (272, 124), [(300, 150), (292, 156)], part="body",
                     elbow=(284, 156))
    victim_supine(ctx, 280, fy - 6, facing=1, scale=1.1)
    rescuer_arms(ctx, (272, 124), [(250, 178)], elbow=(262, 160))
    if i == 0:
        check_badge(ctx, 420, 70, 24)


def stacked_hands(ctx, x, y, skin=style.SKIN, size=1.0):
    """Heel of one hand on the chest at (x, y), the other on top, fingers interlocked: two
    of the figure model's flat hands seen from the side."""
    u = CPR_U * 0.9 * size
    figure.hand(ctx, (x - 0.55 * u, y - 0.32 * u), 90, u, skin, "flat")
    figure.hand(ctx, (x - 0.45 * u, y - 0.72 * u), 90, u, style.darker(skin, 0.06), "flat")


CPR_U = 12.5  # head radius of both people in the compression scenes
PUSH_DEPTH = 0.55  # how far the chest goes down in the push frame, head radii (about 5-6 cm)


def compression_scene(ctx, push, chest_x=168, facing_head=1, scale=0.85):
    """The rescuer kneeling beside the person's chest, arms straight, shoulders above the
    stacked hands on the centre of the chest; push lowers the chest and the rescuer with it.
    Answers the rescuer's shoulder and the height of the hands."""
    u = CPR_U
    drop = PUSH_DEPTH * u if push else 0.0
    chest = figure.chest_point(u, chest_x, FLOOR_Y, drop)
    style.ground_shadow(ctx, chest_x - facing_head * 3 * u, FLOOR_Y + 2, 8 * u, 0.5 * u)
    back = figure.kneeling_over(ctx, u, chest, FLOOR_Y, facing=facing_head, layer="back")
    outfit = figure.Outfit(SHIRT, trousers=style.BLUE, sleeves="short")
    figure.lying_on_back(ctx, u, chest_x, FLOOR_Y, outfit, head_right=facing_head > 0,
                         chest_drop=drop)
    figure.kneeling_over(ctx, u, chest, FLOOR_Y, facing=facing_head, layer="front")
    return back["shoulder"], chest[1]


def draw_chest_compression(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    push = i == 1
    sh, hy = compression_scene(ctx, push)
    # The spot, on the lower half of the breastbone right under the heel of the hand.
    style.fill_circle(ctx, 171, hy + 4, 3.6, style.RED, 0.9)
    if push:
        style.arrow_shape(ctx, 222, 120, 222, 170, 7, 14, style.RED)
    else:
        style.arrow_shape(ctx, 222, 170, 222, 124, 7, 14, style.GREY_DARK, 0.8)


def draw_straighten_arms(ctx, i):
    card(ctx, FRAME, TALL_FRAME_H)
    floor(ctx, 250, FRAME, TALL_FRAME_H)
    depth = 8 if i == 1 else 0
    # Front view over the person's chest: the rescuer's straight arms meet on its centre.
    u = 16.0
    cx, chest_y = 150, 214 + depth * 0.6
    hands_y = chest_y - 0.2 * u
    arm_len = (figure.UPPER_ARM + figure.FOREARM) * u
    inward = (figure.SHOULDER_HALF - 0.3) * u
    sy = hands_y - math.sqrt(arm_len ** 2 - inward ** 2)
    hip = (cx, sy + figure.TORSO * u)
    outfit = _outfit(style.TEAL)
    figure.person(ctx, u, hip, 0.0, outfit, 1, "front", mouth="closed", layer="body",
                  legs_hidden=True)
    style.ground_shadow(ctx, 150, 254, 120, 8)
    style.fill_rounded(ctx, 40, chest_y, 220, 254 - chest_y, 20, SHIRT)
    for d in (-1, 1):
        shoulder = (cx + d * figure.SHOULDER_HALF * u, sy)
        figure.arm(ctx, u, shoulder, (cx + d * 0.3 * u, hands_y), outfit, hand_kind=None)
    figure.hand(ctx, (cx - 0.1 * u, hands_y - 0.1 * u), 180, u, style.SKIN, "fist")
    figure.hand(ctx, (cx + 0.1 * u, hands_y - 0.3 * u), 180, u, style.darker(style.SKIN, 0.06),
                "fist")
    check_badge(ctx, 244, 74, 20)


def draw_chest_vertically(ctx, i):
    card(ctx, FRAME, TALL_FRAME_H)
    floor(ctx, FLOOR_Y, FRAME, TALL_FRAME_H)
    push = i == 1
    sh, hy = compression_scene(ctx, push, chest_x=160)
    # The plumb line: shoulders straight above the hands.
    style.line(ctx, [(sh[0], 40), (sh[0], hy - 6)], 3, style.RED, 0.8, dash=[7, 7])
    if push:
        style.arrow_shape(ctx, 225, 110, 225, 170, 7, 14, style.RED)


def metronome(ctx, x, y, h, swing):
    style.fill_polygon(ctx, [(x - h * 0.32, y + h / 2 + 3), (x + h * 0.32, y + h / 2 + 3),
                  (x + h * 0.14, y - h / 2 + 3), (x - h * 0.14, y - h / 2 + 3)], (0, 0, 0),
            style.SHADOW_ALPHA)
    style.fill_polygon(ctx, [(x - h * 0.32, y + h / 2), (x + h * 0.32, y + h / 2),
                  (x + h * 0.14, y - h / 2), (x - h * 0.14, y - h / 2)], style.BLUE)
    px, py = x, y + h * 0.3
    tip = (px + math.sin(swing) * h * 0.75, py - math.cos(swing) * h * 0.75)
    style.limb(ctx, [(px, py), tip], 4, style.WHITE)
    style.fill_circle(ctx, px + math.sin(swing) * h * 0.45, py - math.cos(swing) * h * 0.45, 6,
                      style.AMBER)


def draw_chest_frequency(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    push = i == 1
    compression_scene(ctx, push, chest_x=176)
    metronome(ctx, 64, 82, 70, -0.45 if push else 0.45)
    style.simple_heart(ctx, 250, 64, 34 if push else 26, style.RED)
    sound_waves(ctx, 96, 60, 1, count=2 if push else 1, size=0.7)


def depth_ruler(ctx, x, y_top, y_bottom, color=style.RED):
    style.line(ctx, [(x - 14, y_top), (x + 14, y_top)], 3, color)
    style.line(ctx, [(x - 14, y_bottom), (x + 14, y_bottom)], 3, color)
    if y_bottom - y_top > 16:
        style.arrow_shape(ctx, x, (y_top + y_bottom) / 2, x, y_bottom - 2, 4, 8, color)
        style.arrow_shape(ctx, x, (y_top + y_bottom) / 2, x, y_top + 2, 4, 8, color)


def draw_compress_depth(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    push = i == 1
    sh, hy = compression_scene(ctx, push, chest_x=150)
    rest = 170
    depth_ruler(ctx, 210, rest, rest + (22 if push else 0))
    style.line(ctx, [(170, rest), (200, rest)], 2, style.INK, 0.4, dash=[4, 4])


def draw_compress_depth_pop(ctx, i):
    s = 155
    style.fill_circle(ctx, s / 2, s / 2 + 3, s / 2 - 6, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_circle(ctx, s / 2, s / 2, s / 2 - 6, style.WHITE)
    style.fill_circle(ctx, s / 2, s / 2, s / 2 - 12, style.SKY)
    # ruler with a 5-6 cm band
    style.fill_rounded(ctx, 34, 34, 26, 90, 6, style.AMBER)
    for k in range(9):
        ln = 12 if k % 2 == 0 else 7
        style.line(ctx, [(34, 40 + k * 10), (34 + ln, 40 + k * 10)], 2, style.INK)
    tag = style.darken_to(style.RED, style.WHITE)
    style.fill_rounded(ctx, 62, 80, 58, 22, 8, tag)
    style.label(ctx, "5-6 cm", 91, 91, 13, style.text_on(tag))
    style.line(ctx, [(60, 60), (120, 60)], 2.5, style.INK, 0.6, dash=[4, 4])
    style.arrow_shape(ctx, 104, 62, 104, 78, 4, 8, style.RED)


def draw_chest_recoil(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    push = i == 0
    compression_scene(ctx, push, chest_x=150)
    if not push:
        style.arrow_shape(ctx, 212, 186, 212, 140, 7, 14, style.GREEN)
        style.arrow_shape(ctx, 90, 200, 90, 166, 6, 12, style.GREEN)
    else:
        style.arrow_shape(ctx, 212, 128, 212, 170, 7, 14, style.RED)


def draw_chest_recoil_pop(ctx, i):
    s = 155
    style.fill_circle(ctx, s / 2, s / 2 + 3, s / 2 - 6, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_circle(ctx, s / 2, s / 2, s / 2 - 6, style.WHITE)
    style.fill_circle(ctx, s / 2, s / 2, s / 2 - 12, style.SKY)
    # the hands stay in place while the chest rises back up under them
    style.fill_rounded(ctx, 28, 96, 100, 30, 14, SHIRT)
    stacked_hands(ctx, 78, 86, size=1.1)
    style.arrow_shape(ctx, 118, 112, 118, 56, 6, 12, style.GREEN)
    style.arrow_shape(ctx, 38, 112, 38, 56, 6, 12, style.GREEN)


# ------------------------------------------------------ steps 13-21: airway, breaths


def rotate_point(p, pivot, angle):
    dx, dy = p[0] - pivot[0], p[1] - pivot[1]
    c, s = math.cos(angle), math.sin(angle)
    return (pivot[0] + dx * c - dy * s, pivot[1] + dx * s + dy * c)


def head_closeup(ctx, cx, base_y, tilt, r=34, jaw_lift=0.0, shirt=SHIRT, skin=style.SKIN,
                 mouth_open=False):
    """A large face-up head and shoulders, top of the head to the right.

    tilt turns the head back about the neck (chin up); returns the world
    points of forehead, chin, nose, mouth and jaw angle for hands to reach.
    """
    style.ground_shadow(ctx, cx, base_y + 4, 130, 8)
    style.fill_rounded(ctx, cx - 150, base_y - 44, 130, 44, 22, shirt)
    pivot = (cx - 14, base_y - 24)
    style.limb(ctx, [(cx - 40, base_y - 24), rotate_point((cx + 6, base_y - 26), pivot, tilt)], 26,
         skin)
    centre = rotate_point((cx + 24, base_y - r + 2), pivot, tilt)
    ctx.save()
    ctx.translate(*centre)
    ctx.rotate(math.pi / 2 + tilt)
    head_profile(ctx, 0, 0, r, -1, skin=skin, eyes_closed=True, mouth_open=mouth_open)
    if jaw_lift:
        # the lower jaw brought forward: a chin that juts a little up
        style.fill_ellipse(ctx, -r * 0.55, r * 0.72, r * 0.34, r * 0.22, skin)
    ctx.restore()

    def world(px, py):
        # point given in the profile frame of the head (facing -1 rotated)
        a = math.pi / 2 + tilt
        c, s = math.cos(a), math.sin(a)
        return (centre[0] + px * c - py * s, centre[1] + px * s + py * c)

    return {
        "forehead": world(-r * 0.55, -r * 0.85),
        "chin": world(-r * 0.55, r * 0.95),
        "nose": world(-r * 1.1, r * 0.15),
        "mouth": world(-r * 0.8, r * 0.5),
        "jaw": world(r * 0.15, r * 0.9),
        "centre": centre,
    }


CLOSEUP_U = 24.0  # head radius of the rescuer whose forearms reach into a close-up


def reach_arm(ctx, start, wrist, hand_at, finger_to=None, uniform=style.TEAL):
    """A sleeved forearm entering a close-up, ending in a hand at hand_at; with finger_to,
    a finger stretched from the hand to that point."""
    u = CLOSEUP_U
    outfit = _outfit(uniform)
    figure.forearm(ctx, u, start, wrist, outfit, hand_kind=None)
    angle = figure.angle_of((hand_at[0] - wrist[0], hand_at[1] - wrist[1]))
    if finger_to:
        figure.segment(ctx, hand_at, finger_to, (0.17, 0.14), style.SKIN, u)
    figure.hand(ctx, wrist, angle, u, style.SKIN, "fist" if finger_to else "open")


def rescuer_shoulders(ctx, x, y, half_width):
    """The rescuer leaning over a close-up: shoulders and the top of the back at the edge."""
    m = CARD_MARGIN
    ctx.save()
    style.rounded_rect_path(ctx, m, m, FRAME - 2 * m, FRAME - 2 * m, CARD_RADIUS)
    ctx.clip()
    style.fill_ellipse(ctx, x, y + 4, half_width, 46, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_ellipse(ctx, x, y, half_width, 46, style.TEAL)
    style.fill_ellipse(ctx, x, y - 6, half_width * 0.35, 30, style.WHITE, 0.85)
    ctx.restore()


AIRWAY_U = 30.0  # head radius of both people in the airway close-ups
AIRWAY_TILT = 32.0  # degrees the head is tipped back by the head tilt-chin lift


def face_point(joints, u, facing, head_angle, local):
    """A point given in a head's own side-view frame (face to +x, crown to -y), in picture
    coordinates, for a person drawn with `facing` whose head points along head_angle (in the
    figure's own frame)."""
    a = math.radians(head_angle)
    x, y = local[0] * u, local[1] * u
    rx, ry = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
    hx, hy = joints["head"]
    return (hx + (rx if facing > 0 else -rx), hy + ry)


def airway_victim(ctx, tilt, chest_x=120):
    """The person on the floor seen close, head to the right; tilt (degrees) tips the head
    back and lifts the chin. Answers the points hands and mouths go to."""
    u = AIRWAY_U
    style.ground_shadow(ctx, chest_x, FLOOR_Y + 2, 7 * u, 0.45 * u)
    j = figure.lying_on_back(ctx, u, chest_x, FLOOR_Y, figure.Outfit(SHIRT, trousers=style.BLUE,
                                                                      sleeves="short"),
                             head_right=True, head_tilt=tilt)
    head_angle = -90.0 - tilt
    at = lambda p: face_point(j, u, -1, head_angle, p)
    return {"mouth": at((1.0, 0.6)), "nose": at((1.16, 0.12)), "forehead": at((0.6, -0.7)),
            "chin": at((0.6, 1.0)), "head": j["head"], "u": u}


def chin_lift(ctx, v, outfit):
    """The fingertips of one hand under the bony part of the chin, lifting it; the forearm
    comes in along the person's chest."""
    u = AIRWAY_U
    chin = v["chin"]
    at = (chin[0] - 1.25 * u, chin[1] + 0.3 * u)
    figure.forearm(ctx, u, (-30, at[1] + 0.3 * u), at, outfit, hand_kind=None)
    figure.hand(ctx, at, 72, u, style.SKIN, "flat")


def forehead_hand(ctx, v, outfit, pinch=False):
    """The other hand flat on the forehead, pressing the head back; with pinch, its thumb
    and finger closing the soft part of the nose."""
    u = AIRWAY_U
    fh, nose = v["forehead"], v["nose"]
    wrist = (fh[0] + 1.0 * u, fh[1] - 1.2 * u)
    figure.forearm(ctx, u, (FRAME + 30, wrist[1] - 3.6 * u), wrist, outfit, hand_kind=None)
    figure.hand(ctx, wrist, figure.angle_of((fh[0] - wrist[0], fh[1] - wrist[1])), u,
                style.SKIN, "flat")
    if pinch:
        figure.segment(ctx, (wrist[0] - 0.3 * u, wrist[1] + 0.2 * u),
                       (nose[0] + 0.12 * u, nose[1] - 0.12 * u), (0.16, 0.13), style.SKIN, u)


def draw_head_tilt(ctx, i):
    """Head tilt-chin lift: a hand on the forehead tips the head back while the fingertips
    of the other lift the chin (frame 1, the airway opened)."""
    card(ctx)
    floor(ctx, FLOOR_Y)
    tilt = 0.0 if i == 0 else AIRWAY_TILT
    v = airway_victim(ctx, tilt, chest_x=96)
    outfit = _outfit(style.TEAL, sleeves="long")
    chin_lift(ctx, v, outfit)
    forehead_hand(ctx, v, outfit)
    if i == 1:
        style.curved_arrow(ctx, v["head"][0], v["head"][1], 2.4 * AIRWAY_U, -2.3, -1.4, 6,
                           style.GREEN)


def draw_jaw_thrust(ctx, i):
    """Jaw thrust: the rescuer kneels beyond the top of the head, the arms passing either
    side of it and the fingers hooked behind the angles of the jaw lift it forward (frame 1)
    without tipping the head back."""
    card(ctx)
    floor(ctx, FLOOR_Y)
    u = AIRWAY_U
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_ARGB32, 1, 1))
    v = airway_victim(probe, 0.0, chest_x=70)
    at = lambda p: face_point({"head": v["head"]}, u, -1, -90.0, p)
    jaw = at((0.15, 0.78))
    if i == 1:
        jaw = (jaw[0], jaw[1] - 0.2 * u)
    outfit = _outfit(style.TEAL, sleeves="long")
    j = figure.bust(ctx, u * 0.9, (v["head"][0] + 2.2 * u, v["head"][1] - 2.6 * u), torso=40,
                    outfit=outfit, facing=-1, head_tilt=-30)
    figure.arm(ctx, u * 0.9, j["shoulder"], (jaw[0] + 0.35 * u, jaw[1] + 0.1 * u), outfit,
               bend=1, hand_kind=None)
    airway_victim(ctx, 0.0, chest_x=70)
    # The fingertips showing at the angle of the jaw, the rest of the hand behind the head.
    figure.hand(ctx, (jaw[0] + 0.35 * u, jaw[1] + 0.1 * u), -100, u * 0.9, style.SKIN, "fist")
    if i == 1:
        style.arrow_shape(ctx, jaw[0] - 0.4 * u, jaw[1] - 0.1 * u, jaw[0] - 0.4 * u,
                          jaw[1] - 1.5 * u, 6, 12, style.GREEN)


def pocket_mask_shape(ctx, x, y, w, angle=0.0, alpha=0.85):
    """A pocket mask seen from the side: clear dome, white rim, one-way valve."""
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    ctx.new_path()
    ctx.move_to(-w / 2, 0)
    ctx.curve_to(-w / 2, -w * 0.45, w / 2, -w * 0.45, w / 2, 0)
    ctx.close_path()
    style.set_colour(ctx, style.LIGHT_BLUE, alpha * 0.55)
    ctx.fill()
    style.limb(ctx, [(-w / 2, 0), (w / 2, 0)], w * 0.06, style.WHITE)
    style.fill_rounded(ctx, -w * 0.09, -w * 0.52, w * 0.18, w * 0.22, w * 0.05, style.WHITE)
    style.fill_rounded(ctx, -w * 0.06, -w * 0.6, w * 0.12, w * 0.1, w * 0.03, style.BLUE)
    ctx.restore()


def draw_pocket_mask(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    if i == 0:
        # the mask folded in its case
        style.fill_rounded(ctx, 86, 120, 128, 92, 24, style.BLUE, shadow=True)
        style.fill_rounded(ctx, 98, 132, 104, 68, 16, style.BLUE_DARK)
        pocket_mask_shape(ctx, 150, 186, 80, alpha=0.6)
        style.limb(ctx, [(130, 118), (170, 118)], 8, style.INK)
    else:
        style.ground_shadow(ctx, 150, FLOOR_Y - 4, 80, 8)
        pocket_mask_shape(ctx, 150, 196, 150)
        style.arrow_shape(ctx, 150, 62, 150, 96, 6, 12, style.GREEN)
        check_badge(ctx, 240, 70, 20)


def draw_pocket_mask_photo(ctx, i):
    """The mask brought down over mouth and nose (frame 0), then held sealed: one hand on its
    top along the forehead, the other's thumb on its lower rim and fingers lifting the chin."""
    card(ctx)
    floor(ctx, FLOOR_Y)
    u = AIRWAY_U
    v = airway_victim(ctx, AIRWAY_TILT, chest_x=96)
    m = v["mouth"]
    d = figure.direction(AIRWAY_TILT)
    lift = 1.6 * u if i == 0 else 0.0
    at = (m[0] + 0.25 * u + d[0] * lift, m[1] - 0.1 * u + d[1] * lift)
    if i == 1:
        chin_lift(ctx, v, _outfit(style.TEAL, sleeves="long"))
    pocket_mask_shape(ctx, at[0], at[1], 1.9 * u, angle=math.radians(AIRWAY_TILT))
    if i == 0:
        style.arrow_shape(ctx, at[0] + 1.6 * u, at[1] - 1.4 * u, at[0] + 0.9 * u,
                          at[1] - 0.5 * u, 5, 10, style.GREEN)
    else:
        forehead_hand(ctx, v, _outfit(style.TEAL, sleeves="long"))
        check_badge(ctx, 60, 60, 20)


def draw_pinch_nose(ctx, i):
    """Rescue breath: the head tipped back and the chin lifted, the nose pinched shut by the
    hand on the forehead, the rescuer's mouth sealed round the person's mouth."""
    card(ctx)
    floor(ctx, FLOOR_Y)
    u = AIRWAY_U
    v = airway_victim(ctx, AIRWAY_TILT, chest_x=96)
    outfit = _outfit(style.TEAL, sleeves="long")
    chin_lift(ctx, v, outfit)
    # The rescuer bends down from above, the face turned down onto the person's: a breath
    # in (frame 0), then the mouth sealed round theirs.
    torso, tilt = 150.0, 46.0
    head_angle = torso - tilt
    gap = 0.0 if i == 1 else 0.8 * u
    target = (v["mouth"][0] - 0.15 * u, v["mouth"][1] - 0.12 * u - gap)
    off = face_point({"head": (0.0, 0.0)}, u, 1, head_angle, (0.92, 0.58))
    head_at = (target[0] - off[0], target[1] - off[1])
    figure.bust(ctx, u, head_at, torso=torso, outfit=outfit, facing=1, head_tilt=tilt,
                mouth="open")
    forehead_hand(ctx, v, outfit, pinch=True)


def draw_watch_chest_rise(ctx, i):
    """A breath through the pocket mask's valve, the eyes turned to the chest to see it rise."""
    card(ctx)
    floor(ctx, FLOOR_Y)
    u = AIRWAY_U
    v = airway_victim(ctx, AIRWAY_TILT, chest_x=140)
    m = v["mouth"]
    eye = cheek_over_mouth(ctx, v, lift=1.5, mouth="open")
    # The mask over mouth and nose, in front of the rescuer's face blowing into its valve.
    pocket_mask_shape(ctx, m[0] + 0.25 * u, m[1] - 0.1 * u, 1.9 * u,
                      angle=math.radians(AIRWAY_TILT))
    style.line(ctx, [eye, (v["head"][0] - 3.6 * u, FLOOR_Y - 2.0 * u)], 3, style.INK, 0.45,
               dash=[5, 6])
    chest_rise(ctx, v, i == 1)


# ----------------------------------------------------------------- the AED


def aed_unit(ctx, x, y, w, h, open_lid=0.0, power_lit=False, shock_lit=False, screen=False,
             pads=False):
    """The defibrillator from above: green body, screen, power and shock buttons."""
    style.fill_rounded(ctx, x - w / 2, y - h / 2, w, h, w * 0.12, style.GREEN, shadow=True)
    style.fill_rounded(ctx, x - w / 2 + 8, y - h / 2 + 8, w - 16, h - 16, w * 0.09,
                       style.rgb(236, 240, 236))
    # screen
    sc = style.LIGHT_BLUE if screen else style.GREY_DARK
    style.fill_rounded(ctx, x - w * 0.34, y - h * 0.36, w * 0.42, h * 0.26, 6, sc)
    if screen:
        style.line(ctx, [(x - w * 0.3, y - h * 0.23), (x - w * 0.22, y - h * 0.23),
                   (x - w * 0.18, y - h * 0.32), (x - w * 0.13, y - h * 0.15),
                   (x - w * 0.09, y - h * 0.23), (x + w * 0.04, y - h * 0.23)], 3, style.WHITE)
    # power button
    px, py = x + w * 0.24, y - h * 0.23
    if power_lit:
        style.fill_circle(ctx, px, py, w * 0.11, style.GREEN, 0.35)
    style.fill_circle(ctx, px, py, w * 0.075, style.GREEN if power_lit else style.GREY_DARK)
    ctx.new_path()
    ctx.arc(px, py, w * 0.038, -math.pi * 0.3, math.pi * 1.3)
    ctx.set_line_width(3)
    style.set_colour(ctx, style.WHITE)
    ctx.stroke()
    style.limb(ctx, [(px, py - w * 0.05), (px, py - w * 0.015)], 3, style.WHITE)
    # shock button
    bx, by = x, y + h * 0.18
    if shock_lit:
        style.fill_circle(ctx, bx, by, w * 0.17, style.AMBER, 0.45)
    style.fill_circle(ctx, bx, by, w * 0.12, style.RED if shock_lit else style.rgb(190, 120, 110))
    style.bolt(ctx, bx, by, w * 0.14, style.WHITE)
    # pad socket
    style.fill_rounded(ctx, x + w * 0.26, y + h * 0.3, w * 0.14, h * 0.1, 4, style.INK)
    if pads:
        pad_pack(ctx, x - w * 0.28, y + h * 0.3, w * 0.3)


def pad_pack(ctx, x, y, w):
    style.fill_rounded(ctx, x - w / 2, y - w * 0.35, w, w * 0.7, w * 0.12, style.WHITE, shadow=True)
    style.simple_heart(ctx, x, y - w * 0.04, w * 0.34, style.RED)


def pad(ctx, x, y, w, h, angle=0.0):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    style.fill_rounded(ctx, -w / 2, -h / 2 + 2, w, h, 8, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_rounded(ctx, -w / 2, -h / 2, w, h, 8, style.WHITE)
    style.fill_rounded(ctx, -w / 2 + 5, -h / 2 + 5, w - 10, h - 10, 5, style.rgb(255, 232, 230))
    style.bolt(ctx, 0, 0, min(w, h) * 0.5, style.RED)
    ctx.restore()


def sign_light(ctx, x, y, lit):
    if lit:
        for a in (-0.6, 0.0, 0.6):
            style.line(ctx, [(x + 52 * math.sin(a), y - 26 - 8 * math.cos(a)),
                       (x + 64 * math.sin(a), y - 34 - 12 * math.cos(a))], 4, style.AMBER)


def draw_exterior1(ctx, i):
    card(ctx)
    floor(ctx, 250)
    aed_cabinet(ctx, 150, 160, 120, 120)
    sign_light(ctx, 150, 80, i == 1)


def draw_exterior2(ctx, i):
    card(ctx)
    floor(ctx, 250)
    style.ground_shadow(ctx, 150, 252, 90, 8)
    aed_box(ctx, 150, 170, 150, 130)


def draw_exterior3(ctx, i):
    card(ctx)
    floor(ctx, 250)
    lift = 0 if i == 0 else 40
    style.ground_shadow(ctx, 150, 252, 80 - lift * 0.6, 8)
    aed_box(ctx, 150, 190 - lift, 120, 100)
    grip = (150, 136 - lift)
    reach_arm(ctx, (190, 0), (grip[0] + 8, grip[1] - 14), grip)
    if i == 1:
        style.arrow_shape(ctx, 240, 170, 240, 120, 6, 12, style.GREEN)


def draw_interior1(ctx, i):
    card(ctx)
    floor(ctx, 250)
    if i == 0:
        style.ground_shadow(ctx, 150, 252, 90, 8)
        aed_box(ctx, 150, 170, 150, 120)
        reach_arm(ctx, (236, -24), (156, 92), (150, 104))
        style.arrow_shape(ctx, 240, 160, 240, 110, 6, 12, style.GREEN)
    else:
        # lid swung open behind the unit
        style.fill_rounded(ctx, 80, 40, 140, 70, 16, style.GREEN, 0.75)
        aed_unit(ctx, 150, 176, 160, 130)


def draw_interior2(ctx, i):
    card(ctx)
    floor(ctx, 250)
    aed_unit(ctx, 150, 160, 200, 170, power_lit=i == 1, screen=i == 1)
    if i == 1:
        sound_waves(ctx, 262, 80, 1, count=2, color=style.BLUE, size=0.9)


def draw_interior3(ctx, i):
    card(ctx)
    floor(ctx, 250)
    if i == 0:
        style.ground_shadow(ctx, 150, 236, 70, 8)
        pad_pack(ctx, 150, 160, 160)
        style.arrow_shape(ctx, 150, 70, 150, 96, 6, 12, style.GREEN)
    else:
        pad(ctx, 104, 150, 78, 100, -0.2)
        pad(ctx, 196, 160, 78, 100, 0.2)
        style.line(ctx, [(104, 200), (130, 236), (196, 236), (196, 210)], 4, style.INK, 0.8)


def draw_switch_on(ctx, i):
    card(ctx)
    floor(ctx, 250)
    aed_unit(ctx, 150, 160, 200, 170, power_lit=i == 1, screen=i == 1)
    px, py = 150 + 200 * 0.24, 160 - 170 * 0.23
    press = 0 if i == 1 else -16
    reach_arm(ctx, (300, 0), (px + 30, py - 30 + press), (px + 16, py - 16 + press),
              finger_to=(px + 3, py - 3 + press))
    if i == 1:
        sound_waves(ctx, 54, 84, -1, count=2, color=style.BLUE, size=0.9)


PAD_CHEST_U = 30.0  # head radius of the bare chest the pads go on


def bare_chest_front(ctx, cx, shoulder_y, skin=style.SKIN):
    """The figure model's bare upper body lying down, seen from above, the arms a little away
    from the body; answers the middle of the shoulders."""
    u = PAD_CHEST_U
    bare = figure.Outfit(skin, trousers=style.BLUE, skin=skin, sleeves="short")
    arms = (figure.Limb(angles=(150, 172)), figure.Limb(angles=(210, 188)))
    figure.person(ctx, u, (cx, shoulder_y + figure.TORSO * u), 0.0, bare, 1, "front",
                  eyes="closed", legs_hidden=True, arms=arms)
    shade = style.darker(skin, 0.14)
    for side in (-1, 1):
        style.line(ctx, [(cx + side * 0.2 * u, shoulder_y + 0.3 * u),
                         (cx + side * 1.2 * u, shoulder_y + 0.15 * u)], 2, shade)
    style.line(ctx, [(cx, shoulder_y + 0.45 * u), (cx, shoulder_y + 2.2 * u)], 2, shade, 0.7)
    return (cx, shoulder_y)


def draw_pad(ctx, i):
    card(ctx)
    floor(ctx, 262)
    u = PAD_CHEST_U
    cx, sy = bare_chest_front(ctx, 150, 110)
    # Pads: below the person's right collarbone (the viewer's left) and on the left side
    # below the armpit (the viewer's right).
    pad(ctx, cx - 0.85 * u, sy + 1.05 * u, 40, 52, 0.0)
    if i == 0:
        pad(ctx, 256, sy + 1.2 * u, 40, 52, 0.3)
        style.arrow_shape(ctx, 252, sy + 2.0 * u, cx + 1.1 * u, sy + 2.45 * u, 5, 10,
                          style.GREEN)
    else:
        pad(ctx, cx + 1.15 * u, sy + 2.6 * u, 40, 52, -0.5)
        check_badge(ctx, 252, 66, 18)


def draw_cable_connector(ctx, i):
    card(ctx)
    floor(ctx, 250)
    aed_unit(ctx, 130, 150, 180, 150, power_lit=True, screen=True)
    sx, sy = 130 + 180 * 0.33, 150 + 150 * 0.35
    gap = 36 if i == 0 else 0
    plug = (sx, sy + 14 + gap)
    style.fill_rounded(ctx, plug[0] - 10, plug[1] - 6, 20, 30, 5, style.INK)
    style.line(ctx, [(plug[0], plug[1] + 22), (plug[0] + 20, 270), (270, 270)], 5, style.INK)
    if i == 0:
        style.arrow_shape(ctx, sx + 36, sy + 64, sx + 36, sy + 30, 5, 10, style.GREEN)
    else:
        style.fill_circle(ctx, sx, sy - 12, 6, style.GREEN)


def stay_clear_pose(ctx, arms_up):
    """The rescuer kneeling upright well back from the person, touching nothing: hands raised,
    palms towards the person (and, while the AED speaks, both arms up high)."""
    u, f = KNEEL_U, -1
    knee_x, knee_y = 222, FLOOR_Y - 0.5 * KNEEL_U
    hip = (knee_x - f * math.sin(math.radians(28)) * figure.THIGH * u,
           knee_y - math.cos(math.radians(28)) * figure.THIGH * u)
    legs = (figure.Limb(angles=(152, -90), end_angle=-100),
            figure.Limb(angles=(146, -92), end_angle=-100))
    if arms_up:
        arms = (figure.Limb(angles=(28, 8), end_angle=4), figure.Limb(angles=(40, 14),
                                                                      end_angle=10))
    else:
        arms = (figure.Limb(angles=(84, 6), end_angle=0), figure.Limb(angles=(98, 14),
                                                                         end_angle=8))
    style.ground_shadow(ctx, knee_x + 1.2 * u, FLOOR_Y + 2, 3.2 * u, 0.45 * u)
    figure.person(ctx, u, hip, -4.0, _outfit(style.TEAL), f, "side", head_tilt=-6,
                  mouth="open" if arms_up else "closed", arms=arms, legs=legs)


def draw_clear(ctx, i):
    card(ctx)
    floor(ctx, FLOOR_Y)
    stay_clear_pose(ctx, i == 1)
    victim_supine(ctx, 110, FLOOR_Y, facing=1, scale=0.85)
    pad(ctx, 128, 196, 16, 20)
    style.ground_shadow(ctx, 60, 172, 40, 5)
    aed_unit(ctx, 60, 140, 70, 60, power_lit=True, screen=True)
    style.line(ctx, [(80, 168), (110, 190), (126, 194)], 3, style.INK, 0.8)
    if i == 1:
        sound_waves(ctx, 96, 120, 1, count=2, color=style.AMBER, size=0.8)
    warning_sign(ctx, 130, 56, 40)


def draw_press_shock(ctx, i):
    card(ctx)
    floor(ctx, 250)
    aed_unit(ctx, 150, 150, 200, 170, power_lit=True, screen=True, shock_lit=True)
    bx, by = 150, 150 + 170 * 0.18
    press = 0 if i == 1 else -18
    reach_arm(ctx, (300, 300), (bx + 32, by + 32 - press * 0.5),
              (bx + 18, by + 18 - press * 0.5), finger_to=(bx + 4, by + 4 - press * 0.5))
    if i == 1:
        for a in range(6):
            ang = a * math.pi / 3
            style.line(ctx, [(bx + 40 * math.cos(ang), by + 40 * math.sin(ang)),
                       (bx + 52 * math.cos(ang), by + 52 * math.sin(ang))], 4, style.AMBER)


# ------------------------------------------------------ arrows, icons, panels


def draw_right_arrow(ctx, i):
    # 144 x 96: a chunky arrow pointing right
    style.fill_polygon(ctx, [(10, 36 + 4), (84, 36 + 4), (84, 12 + 4), (136, 48 + 4), (84, 84 + 4),
                  (84, 60 + 4), (10, 60 + 4)], (0, 0, 0), style.SHADOW_ALPHA)
    pts = [(10, 36), (84, 36), (84, 12), (136, 48), (84, 84), (84, 60), (10, 60)]
    style.rounded_polygon(ctx, pts, 10, style.LIGHT_BLUE)


def draw_downward_arrow(ctx, i):
    # 60 x 72: a rounded arrow pointing down
    pts = [(20, 8), (40, 8), (40, 36), (54, 36), (30, 64), (6, 36), (20, 36)]
    style.rounded_polygon(ctx, pts, 6, style.WHITE)


def step_arrow(number):
    def draw(ctx, i):
        # 48 x 48: a numbered chevron tag leading one line of a list
        style.fill_polygon(ctx, [(4, 8), (30, 8), (44, 24), (30, 40), (4, 40)], (0, 0, 0),
                           style.SHADOW_ALPHA)
        pts = [(4, 6), (30, 6), (44, 22), (30, 38), (4, 38)]
        style.rounded_polygon(ctx, pts, 6, style.AMBER)
        style.label(ctx, str(number), 21, 22, 22, style.text_on(style.AMBER))
    return draw


def draw_scenarios_bg(ctx, i):
    # 328 x 336: the panel of one scenario, dark enough for white text
    style.fill_rounded(ctx, 8, 8, 312, 316, 30, style.BLUE, 0.85, shadow=True)
    style.fill_rounded(ctx, 8, 8, 312, 120, 30, style.LIGHT_BLUE, 0.35)
    style.rounded_rect_path(ctx, 10, 10, 308, 312, 28)
    ctx.set_line_width(3)
    style.set_colour(ctx, style.WHITE, 0.5)
    ctx.stroke()


def draw_step_bg(ctx, i):
    # 1140 x 320: the background of the numbered list
    style.fill_rounded(ctx, 10, 10, 1120, 296, 40, style.BLUE, 0.75, shadow=True)
    style.rounded_rect_path(ctx, 12, 12, 1116, 292, 38)
    ctx.set_line_width(3)
    style.set_colour(ctx, style.WHITE, 0.45)
    ctx.stroke()
    style.fill_rounded(ctx, 30, 30, 300, 256, 30, style.LIGHT_BLUE, 0.3)


def round_button(ctx, size, color):
    c = size / 2
    style.fill_circle(ctx, c, c + 4, c - 8, (0, 0, 0), style.SHADOW_ALPHA)
    style.fill_circle(ctx, c, c, c - 8, color)
    style.fill_circle(ctx, c, c, c - 16, style.WHITE, 0.12)


def draw_play_sound(ctx, i):
    # 120 x 120: play the beat (a play mark with a small heart)
    round_button(ctx, 120, style.BLUE)
    style.fill_polygon(ctx, [(48, 34), (48, 86), (90, 60)], style.WHITE)
    style.simple_heart(ctx, 34, 38, 14, style.RED)


def draw_stop_sound(ctx, i):
    round_button(ctx, 120, style.RED)
    style.fill_rounded(ctx, 40, 40, 40, 40, 8, style.WHITE)


def page_button(direction):
    def draw(ctx, i):
        # 144 x 144: a round page-turn button with a chevron
        round_button(ctx, 144, style.BLUE)
        d = direction
        style.limb(ctx, [(72 - d * 14, 44), (72 + d * 16, 72), (72 - d * 14, 100)], 16, style.WHITE)
    return draw


def progress_arrow(selected):
    def draw(ctx, i):
        # 170 x 60: one tab of the progress row; tabs overlap by 15 %
        pts = [(4, 6), (140, 6), (166, 30), (140, 54), (4, 54), (28, 30)]
        style.fill_polygon(ctx, [(x, y + 3) for x, y in pts], (0, 0, 0), style.SHADOW_ALPHA)
        if selected:
            style.rounded_polygon(ctx, pts, 4, style.WHITE, stroke=style.LIGHT_BLUE)
        else:
            style.rounded_polygon(ctx, pts, 4, style.BLUE, 0.9, stroke=style.WHITE,
                                  stroke_alpha=0.6)
    return draw


# ------------------------------------------------------------ the beat sample

BEAT_RATE = 110  # beats per minute, the middle of the 100-120 target
BEAT_COUNT = 30  # one round of compressions before the two breaths
BEAT_ACCENT_EVERY = 10  # a brighter click helps counting to 30
SAMPLE_RATE = 22050  # Hz
LEAD_IN = 0.3  # s of silence before the first beat
TAIL = 0.6  # s after the last beat


def beat_samples():
    """A dry click track: 30 clicks at 110 a minute, every tenth accented."""
    period = 60.0 / BEAT_RATE
    total = int(SAMPLE_RATE * (LEAD_IN + period * (BEAT_COUNT - 1) + TAIL))
    out = [0.0] * total
    click_len = int(SAMPLE_RATE * 0.09)
    for b in range(BEAT_COUNT):
        accent = b % BEAT_ACCENT_EVERY == 0
        start = int(SAMPLE_RATE * (LEAD_IN + b * period))
        tone = 1320.0 if accent else 990.0
        gain = 0.85 if accent else 0.62
        for n in range(click_len):
            t = n / SAMPLE_RATE
            body = math.sin(2 * math.pi * tone * t) * math.exp(-t / 0.018)
            thump = math.sin(2 * math.pi * 140.0 * t) * math.exp(-t / 0.035)
            attack = min(1.0, n / 40.0)
            if start + n < total:
                out[start + n] += gain * attack * (0.7 * body + 0.5 * thump)
    return out


def write_beat_demo(path):
    samples = beat_samples()
    style.ensure_dir(path)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "beat.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(SAMPLE_RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000))
                                   for s in samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", wav, path], check=True)
    return len(samples) / SAMPLE_RATE


# ------------------------------------------------------------------ the table

# The guide lays pictures out edge to edge and raises some towards the title, so every step
# picture keeps a transparent border inside its frame; step 21's small ones keep a wider one
# for the arrows between them.
ART_SCALE = 0.84
SMALL_SCALE = 0.72


def scaled(draw, scale, w=FRAME, h=FRAME):
    """The same picture drawn smaller about the centre of its frame."""
    def draw_scaled(ctx, i):
        ctx.translate(w / 2 * (1 - scale), h / 2 * (1 - scale))
        ctx.scale(scale, scale)
        draw(ctx, i)
    return draw_scaled


def small(draw):
    return scaled(draw, SMALL_SCALE)


def framed(draw, w=FRAME, h=FRAME):
    return scaled(draw, ART_SCALE, w, h)


# (file, draw, frames shown, frame width, frame height, frames drawn in the sheet)
STEP_SHEETS = [
    ("sceneSafety.png", framed(draw_scene_safety), 2, FRAME, FRAME, 2),
    ("callVictim.png", framed(draw_call_victim), 2, FRAME, FRAME, 2),
    ("tapShoulder.png", framed(draw_tap_shoulder), 2, FRAME, FRAME, 2),
    ("askBystander.png", framed(draw_ask_bystander), 2, FRAME, FRAME, 2),
    ("lookForAED.png", framed(draw_look_for_aed), 2, FRAME, FRAME, 2),
    ("checkBreathing.png", framed(draw_check_breathing), 1, FRAME, FRAME, 1),
    ("observeChest.png", framed(draw_observe_chest), 2, FRAME, FRAME, 2),
    ("observeBreath.png", framed(draw_observe_breath), 2, FRAME, FRAME, 2),
    # one frame shown, but the sheet is two frames wide: only the left half is seen
    ("placeVictim.png", framed(draw_place_victim, 490, 276), 1, 490, 276, 2),
    ("chestCompression.png", framed(draw_chest_compression), 2, FRAME, FRAME, 2),
    ("straightenArms.png", framed(draw_straighten_arms, FRAME, TALL_FRAME_H), 2, FRAME,
     TALL_FRAME_H, 2),
    ("chestVertically.png", framed(draw_chest_vertically, FRAME, TALL_FRAME_H), 2, FRAME,
     TALL_FRAME_H, 2),
    ("chestFrequency.png", framed(draw_chest_frequency), 2, FRAME, FRAME, 2),
    ("compress5-6cm.png", framed(draw_compress_depth), 2, FRAME, FRAME, 2),
    ("compress5-6cmPop.png", draw_compress_depth_pop, 1, 155, 155, 1),
    ("chestRecoil.png", framed(draw_chest_recoil), 2, FRAME, FRAME, 2),
    ("chestRecoilPop.png", draw_chest_recoil_pop, 1, 155, 155, 1),
    ("headTiltChinLift.png", framed(draw_head_tilt), 2, FRAME, FRAME, 2),
    ("jawThrust.png", framed(draw_jaw_thrust), 2, FRAME, FRAME, 2),
    ("pocketMask.png", framed(draw_pocket_mask), 2, FRAME, FRAME, 2),
    ("pocketMaskPhoto.png", framed(draw_pocket_mask_photo), 2, FRAME, FRAME, 2),
    ("pinchNose.png", framed(draw_pinch_nose), 2, FRAME, FRAME, 2),
    ("watchChestRise.png", framed(draw_watch_chest_rise), 2, FRAME, FRAME, 2),
    ("headTiltChinLiftSmall.png", small(draw_head_tilt), 2, FRAME, FRAME, 2),
    ("pinchNoseSmall.png", small(draw_pinch_nose), 2, FRAME, FRAME, 2),
    ("watchRiseSmall.png", small(draw_watch_chest_rise), 2, FRAME, FRAME, 2),
    ("cprSmall.png", small(draw_chest_compression), 2, FRAME, FRAME, 2),
    ("exterior1.png", framed(draw_exterior1), 2, FRAME, FRAME, 2),
    ("exterior2.png", framed(draw_exterior2), 1, FRAME, FRAME, 1),
    ("exterior3.png", framed(draw_exterior3), 2, FRAME, FRAME, 2),
    ("interior1.png", framed(draw_interior1), 2, FRAME, FRAME, 2),
    ("interior2.png", framed(draw_interior2), 2, FRAME, FRAME, 2),
    ("interior3.png", framed(draw_interior3), 2, FRAME, FRAME, 2),
    ("switchOnAED.png", framed(draw_switch_on), 2, FRAME, FRAME, 2),
    ("pad.png", framed(draw_pad), 2, FRAME, FRAME, 2),
    ("cableConnector.png", framed(draw_cable_connector), 2, FRAME, FRAME, 2),
    ("clear.png", framed(draw_clear), 2, FRAME, FRAME, 2),
    ("pressShock.png", framed(draw_press_shock), 2, FRAME, FRAME, 2),
]

# (file, draw, width, height): still images, drawn at twice their display size
STILLS = [
    ("rightArrow.png", draw_right_arrow, 144, 96),
    ("downwardArrow.png", draw_downward_arrow, 60, 72),
    ("stepArrow1.png", step_arrow(1), 48, 48),
    ("stepArrow2.png", step_arrow(2), 48, 48),
    ("stepArrow3.png", step_arrow(3), 48, 48),
    ("stepArrow4.png", step_arrow(4), 48, 48),
    ("scenariosBg.png", draw_scenarios_bg, 328, 336),
    ("stepBg.png", draw_step_bg, 1140, 320),
    ("100beatSound.png", draw_play_sound, 120, 120),
    ("stopSound.png", draw_stop_sound, 120, 120),
    ("backPage.png", page_button(-1), 144, 144),
    ("nextPage.png", page_button(1), 144, 144),
    ("progressArrow.png", progress_arrow(False), 170, 60),
    ("selectedArrow.png", progress_arrow(True), 170, 60),
]

BEAT_DEMO = os.path.join("Sounds", "110beatdemo.mp3")


def manifest_entries():
    """What the guide's files are, in the manifest's form."""
    entries = []
    for name, _, frames, fw, fh, drawn in STEP_SHEETS:
        entries.append({"path": "Images/Guide/" + name, "width": fw * drawn, "height": fh,
                        "frameWidth": fw, "frameHeight": fh, "frameCount": frames})
    for name, _, w, h in STILLS:
        entries.append({"path": "Images/Guide/" + name, "width": w, "height": h})
    entries.append({"path": "Sounds/110beatdemo.mp3", "minSeconds": 15, "maxSeconds": 20})
    return entries


def generate(out_dir):
    for name, draw, frames, fw, fh, drawn in STEP_SHEETS:
        sheet = Sheet(name, frames, draw, frame_w=fw, frame_h=fh, space=(fw, fh),
                      sheet_frames=drawn)
        sheet.render(os.path.join(out_dir, OUT_SUBDIR, name))
    for name, draw, w, h in STILLS:
        Sheet(name, 1, draw, frame_w=w, frame_h=h, space=(w, h)).render(
            os.path.join(out_dir, OUT_SUBDIR, name))
    if style.DENSITY == 1:  # a denser pass draws pictures only
        write_beat_demo(os.path.join(out_dir, BEAT_DEMO))
