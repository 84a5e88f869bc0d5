"""The one figure model of the app's pictures: a posable skeleton drawn in one style.

Every person in every picture is this model in some pose seen by some camera: a pelvis, a
torso, a neck and head, two arms (upper arm, forearm, hand) and two legs (thigh, shin, foot),
each segment a tapered, softly outlined shape, joints round where segments meet, clothes
drawn over the same skeleton. A picture says where the hips are, which way the torso
leans, how the head tilts and where hands and feet go (the limbs reach there by two-bone
inverse kinematics), so it never draws a body of its own.

Units: u is the head radius; the proportions below give an adult of about seven heads.
Angles are degrees clockwise from straight up, in the figure's own frame, which faces right
(+x); a figure facing left is the same pose mirrored about its hips. Lying on the back with
the head to the right is facing=-1 with the torso at -90 (the face then looks up).
"""
import math

import cairo

import style

# Segment lengths, in head radii.
TORSO = 4.3  # hip joint to shoulder joint
NECK = 1.55  # shoulder joint to the centre of the head
UPPER_ARM = 2.7
FOREARM = 2.4
THIGH = 3.4
SHIN = 3.2
FOOT = 1.5
PALM = 0.75  # wrist to the knuckles
SHOULDER_HALF = 1.6  # front view: half the width between the shoulder joints
HIP_HALF = 0.75  # front view: half the width between the hip joints

# Half widths of the segments at their two ends, in head radii.
UPPER_ARM_W = (0.52, 0.4)
FOREARM_W = (0.4, 0.29)
THIGH_W = (0.78, 0.52)
SHIN_W = (0.5, 0.34)
NECK_W = 0.4

OUTLINE = 0.09  # outline width, head radii
FAR_SIDE = 0.14  # how much darker the limbs on the far side are
NEAR_SIDE = 0.08  # how much lighter the near arm is, so it reads in front of the body
STRAIGHT = 0.999  # a limb asked to reach further than this share of its length goes straight


class Outfit:
    """What a person wears: colours of shirt, trousers, shoes, skin and hair."""

    def __init__(self, shirt=style.TEAL, trousers=None, shoes=style.INK, skin=style.SKIN,
                 hair=style.HAIR, hair_style="short", sleeves="long", stripe=None):
        self.shirt = shirt
        self.trousers = trousers or style.darker(shirt, 0.45)
        self.shoes = shoes
        self.skin = skin
        self.hair = hair
        self.hair_style = hair_style  # "short", "long", "bun", "none"
        self.sleeves = sleeves  # "long" or "short"
        self.stripe = stripe  # a band across the upper arm (the medic's uniform)


RESCUER = Outfit(style.TEAL, stripe=style.WHITE)
VICTIM = Outfit(style.LIGHT_BLUE, trousers=style.BLUE, sleeves="short")
BYSTANDER = Outfit(style.AMBER, trousers=style.BLUE, skin=style.SKIN_DARK, hair_style="long",
                   sleeves="short")


# ------------------------------------------------------------------ geometry


def direction(angle):
    a = math.radians(angle)
    return (math.sin(a), -math.cos(a))


def add(p, v, k=1.0):
    return (p[0] + v[0] * k, p[1] + v[1] * k)


def angle_of(v):
    """The angle (clockwise from up) of a vector."""
    return math.degrees(math.atan2(v[0], -v[1]))


def reach(root, target, l1, l2, bend):
    """Two-bone inverse kinematics: the middle joint and the end of a limb from `root` towards
    `target`; bend +1 puts the middle joint clockwise of the line, -1 anticlockwise."""
    dx, dy = target[0] - root[0], target[1] - root[1]
    d = math.hypot(dx, dy)
    base = math.atan2(dx, -dy)
    if d >= (l1 + l2) * STRAIGHT:
        v = direction(math.degrees(base))
        mid = add(root, v, l1)
        return mid, add(mid, v, l2)
    d = max(d, abs(l1 - l2) + 1e-6)
    cos_a = (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d)
    alpha = math.acos(max(-1.0, min(1.0, cos_a)))
    mid = add(root, direction(math.degrees(base + bend * alpha)), l1)
    return mid, target


# ------------------------------------------------------------------ shapes


def _outlined(ctx, path_fn, fill, u):
    ctx.new_path()
    path_fn(ctx)
    style.set_colour(ctx, fill)
    ctx.fill_preserve()
    style.set_colour(ctx, style.darker(fill, 0.3))
    ctx.set_line_width(u * OUTLINE)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def _segment_path(ctx, a, b, ra, rb):
    """The outline of two circles and their outer tangents: a limb tapering from a to b."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    d = math.hypot(dx, dy)
    if d < 1e-6:
        ctx.arc(a[0], a[1], max(ra, rb), 0, 2 * math.pi)
        return
    phi = math.atan2(dy, dx)
    off = math.acos(max(-1.0, min(1.0, (ra - rb) / d)))
    ctx.new_sub_path()
    ctx.arc(b[0], b[1], rb, phi - off, phi + off)
    ctx.arc(a[0], a[1], ra, phi + off, phi - off + 2 * math.pi)
    ctx.close_path()


def segment(ctx, a, b, widths, fill, u):
    _outlined(ctx, lambda c: _segment_path(c, a, b, widths[0] * u, widths[1] * u), fill, u)


def _smooth_closed(ctx, pts):
    """A closed curve through the points (Catmull-Rom turned into Bezier pieces)."""
    n = len(pts)
    ctx.new_sub_path()
    ctx.move_to(*pts[0])
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    ctx.close_path()


def _along(hip, axis, normal, t, k, u):
    return (hip[0] + axis[0] * t * TORSO * u + normal[0] * k * u,
            hip[1] + axis[1] * t * TORSO * u + normal[1] * k * u)


# The side-view torso: (share of the way from hip to shoulder, offset to the front in u);
# chest ahead of the belly, shoulder blades and buttocks behind.
_TORSO_SIDE = [(-0.12, 0.55), (0.2, 0.92), (0.5, 0.98), (0.74, 1.12), (0.94, 0.82),
               (1.06, 0.35), (1.06, -0.45), (0.95, -0.88), (0.6, -0.82), (0.3, -0.86),
               (0.04, -1.0), (-0.14, -0.6)]
# The front-view torso: (share of the way, half width in u).
_TORSO_FRONT = [(-0.12, 1.2), (0.3, 1.15), (0.62, 1.38), (0.92, 1.62), (1.07, 1.2)]


def torso_path(ctx, hip, angle, u, view):
    axis = direction(angle)
    normal = (-axis[1], axis[0])
    if view == "side":
        pts = [_along(hip, axis, normal, t, k, u) for t, k in _TORSO_SIDE]
    else:
        right = [_along(hip, axis, normal, t, k, u) for t, k in _TORSO_FRONT]
        left = [_along(hip, axis, normal, t, -k, u) for t, k in reversed(_TORSO_FRONT)]
        pts = right + left
    _smooth_closed(ctx, pts)


def hand(ctx, wrist, angle, u, skin, kind="open"):
    """A hand at the wrist, pointing along `angle`: "open" (fingers together, thumb out),
    "flat" (palm down on something, seen from the side) or "fist"."""
    ctx.save()
    ctx.translate(*wrist)
    ctx.rotate(math.radians(angle))
    # In this frame the fingers point up (-y) and the thumb lies to +x.
    if kind == "fist":
        path = lambda c: style.rounded_rect_path(c, -0.36 * u, -0.85 * u, 0.72 * u, 0.85 * u,
                                                 0.3 * u)
    elif kind == "flat":
        path = lambda c: style.rounded_rect_path(c, -0.2 * u, -1.45 * u, 0.4 * u, 1.5 * u,
                                                 0.2 * u)
    else:
        path = lambda c: _smooth_closed(c, [(-0.34 * u, 0.0), (-0.4 * u, -0.7 * u),
                                            (-0.22 * u, -1.35 * u), (0.12 * u, -1.4 * u),
                                            (0.3 * u, -0.8 * u), (0.36 * u, -0.1 * u)])
    _outlined(ctx, path, skin, u)
    if kind == "open":
        thumb = lambda c: _segment_path(c, (0.22 * u, -0.25 * u), (0.52 * u, -0.75 * u),
                                        0.16 * u, 0.13 * u)
        _outlined(ctx, thumb, skin, u)
    ctx.restore()


# A hand seen from above, palm down, in head radii: the fingers from the index (thumb side)
# to the little finger, each (base x, length); the palm's outline; the thumb's two ends.
_ABOVE_FINGERS = ((-0.27, 0.6), (-0.09, 0.68), (0.09, 0.63), (0.26, 0.5))
_ABOVE_FINGER_W = (0.105, 0.09)
_ABOVE_PALM = ((-0.36, 0.12), (-0.42, -0.4), (-0.31, -0.78), (0.0, -0.84), (0.31, -0.78),
               (0.41, -0.42), (0.34, 0.1), (0.0, 0.2))
_ABOVE_THUMB = ((-0.28, -0.18), (-0.64, -0.6), 0.15, 0.11)


def hand_from_above(ctx, wrist, angle, u, skin, side=1, spread=0.0):
    """A hand lying palm down, seen from above: the wrist at `wrist`, the fingers along
    `angle`; side +1 is a right hand (thumb to the left of the fingers), -1 a left hand;
    spread fans the fingers apart (0 together). The forearm is the caller's."""
    ctx.save()
    ctx.translate(*wrist)
    ctx.rotate(math.radians(angle))
    ctx.scale(side, 1)
    shade = style.darker(skin, 0.14)
    for i, (x, length) in enumerate(_ABOVE_FINGERS):
        base = (x * u, -0.7 * u)
        tip = ((x + (i - 1.2) * (0.03 + spread * 0.08)) * u, -(0.7 + length) * u)
        _outlined(ctx, lambda c, b=base, t=tip: _segment_path(c, b, t, _ABOVE_FINGER_W[0] * u,
                                                            _ABOVE_FINGER_W[1] * u), skin, u)
        # the nail, a lighter oval at the tip
        nail = (tip[0] + (base[0] - tip[0]) * 0.12, tip[1] + (base[1] - tip[1]) * 0.12)
        style.fill_ellipse(ctx, nail[0], nail[1], 0.055 * u, 0.075 * u, style.lighter(skin, 0.35))
    a, b, ra, rb = _ABOVE_THUMB
    _outlined(ctx, lambda c: _segment_path(c, (a[0] * u, a[1] * u), (b[0] * u, b[1] * u),
                                           ra * u, rb * u), skin, u)
    _outlined(ctx, lambda c: _smooth_closed(c, [(x * u, y * u) for x, y in _ABOVE_PALM]), skin,
              u)
    # knuckles
    for x, _ in _ABOVE_FINGERS[:3]:
        style.limb(ctx, [((x + 0.09) * u, -0.66 * u), ((x + 0.09) * u, -0.56 * u)], 0.05 * u,
                   shade)
    ctx.restore()


def shoe(ctx, ankle, angle, u, colour):
    """A shoe under the ankle, the toe along `angle`."""
    ctx.save()
    ctx.translate(*ankle)
    ctx.rotate(math.radians(angle))
    # Toe to -y in this frame.
    _outlined(ctx, lambda c: _smooth_closed(c, [(-0.42 * u, 0.3 * u), (-0.5 * u, -0.2 * u),
                                                (-0.3 * u, -FOOT * u), (0.15 * u, -FOOT * u),
                                                (0.3 * u, -0.3 * u), (0.3 * u, 0.32 * u)]),
              colour, u)
    ctx.restore()


# -------------------------------------------------------------------- heads


def head(ctx, centre, angle, u, outfit, view="side", eyes="open", mouth="closed"):
    """A head whose crown points along `angle`: in profile facing +x ("side") or facing the
    viewer ("front"). eyes: "open" or "closed"; mouth: "closed", "open" or "smile"."""
    ctx.save()
    ctx.translate(*centre)
    ctx.rotate(math.radians(angle))
    skin, hair = outfit.skin, outfit.hair
    if view == "side":
        if outfit.hair_style == "long":
            _outlined(ctx, lambda c: _smooth_closed(c, [(-0.2 * u, -1.05 * u),
                                                        (-1.15 * u, -0.4 * u),
                                                        (-1.2 * u, 0.9 * u), (-0.4 * u, 1.0 * u),
                                                        (-0.3 * u, 0.0)]), hair, u)
        face = [(0.0, -1.0 * u), (0.72 * u, -0.74 * u), (0.98 * u, -0.2 * u), (1.2 * u, 0.18 * u),
                (1.0 * u, 0.36 * u), (1.02 * u, 0.56 * u), (0.86 * u, 0.92 * u),
                (0.35 * u, 1.02 * u), (-0.35 * u, 0.72 * u), (-0.95 * u, 0.2 * u),
                (-0.9 * u, -0.5 * u)]
        _outlined(ctx, lambda c: _smooth_closed(c, face), skin, u)
        if outfit.hair_style != "none":
            ctx.save()
            ctx.new_path()
            _smooth_closed(ctx, face)
            ctx.clip()
            hair_pts = [(0.9 * u, -0.45 * u), (0.2 * u, -0.62 * u), (-0.3 * u, -0.25 * u),
                        (-0.55 * u, 0.55 * u), (-1.3 * u, 0.7 * u), (-1.3 * u, -1.3 * u),
                        (0.9 * u, -1.3 * u)]
            style.fill_polygon(ctx, hair_pts, hair)
            ctx.restore()
            if outfit.hair_style == "bun":
                _outlined(ctx, lambda c: c.arc(-0.85 * u, -0.7 * u, 0.35 * u, 0, 2 * math.pi),
                          hair, u)
        # ear
        _outlined(ctx, lambda c: style.ellipse_path(c, -0.12 * u, 0.12 * u, 0.2 * u, 0.28 * u),
                  skin, u)
        ex, ey = 0.62 * u, -0.08 * u
        if eyes == "closed":
            style.limb(ctx, [(ex - 0.14 * u, ey + 0.02 * u), (ex + 0.12 * u, ey + 0.04 * u)],
                       0.08 * u, style.INK)
        else:
            style.fill_circle(ctx, ex, ey, 0.1 * u, style.INK)
        style.limb(ctx, [(ex - 0.15 * u, ey - 0.22 * u), (ex + 0.16 * u, ey - 0.24 * u)],
                   0.07 * u, style.darker(hair, 0.1))
        if mouth == "open":
            style.fill_ellipse(ctx, 0.92 * u, 0.58 * u, 0.1 * u, 0.1 * u, style.INK)
        else:
            style.limb(ctx, [(0.78 * u, 0.6 * u), (0.96 * u, 0.6 * u)], 0.07 * u,
                       style.darker(skin, 0.45))
    else:
        if outfit.hair_style == "long":
            _outlined(ctx, lambda c: style.rounded_rect_path(c, -1.05 * u, -0.9 * u, 2.1 * u,
                                                             2.0 * u, 0.8 * u), hair, u)
        for side in (-1, 1):
            _outlined(ctx, lambda c, side=side: style.ellipse_path(c, side * 0.88 * u, 0.1 * u,
                                                                   0.18 * u, 0.26 * u), skin, u)
        _outlined(ctx, lambda c: style.ellipse_path(c, 0, 0, 0.88 * u, 1.0 * u), skin, u)
        if outfit.hair_style != "none":
            ctx.save()
            ctx.new_path()
            style.ellipse_path(ctx, 0, 0, 0.88 * u, 1.0 * u)
            ctx.clip()
            ctx.new_path()
            ctx.move_to(-1.0 * u, 0.0)
            ctx.curve_to(-0.9 * u, -0.6 * u, -0.2 * u, -0.45 * u, 0.3 * u, -0.55 * u)
            ctx.curve_to(0.7 * u, -0.6 * u, 0.9 * u, -0.3 * u, 1.0 * u, 0.0)
            ctx.line_to(1.0 * u, -1.2 * u)
            ctx.line_to(-1.0 * u, -1.2 * u)
            ctx.close_path()
            style.set_colour(ctx, hair)
            ctx.fill()
            ctx.restore()
        for side in (-1, 1):
            if eyes == "closed":
                style.limb(ctx, [(side * 0.34 * u - 0.12 * u, 0.05 * u),
                                 (side * 0.34 * u + 0.12 * u, 0.05 * u)], 0.08 * u, style.INK)
            else:
                style.fill_circle(ctx, side * 0.34 * u, 0.05 * u, 0.1 * u, style.INK)
        if mouth == "open":
            style.fill_ellipse(ctx, 0, 0.5 * u, 0.14 * u, 0.12 * u, style.INK)
        elif mouth == "smile":
            ctx.new_path()
            ctx.arc(0, 0.3 * u, 0.26 * u, math.radians(30), math.radians(150))
            style.stroke_round(ctx, style.INK, 0.07 * u)
        else:
            style.limb(ctx, [(-0.14 * u, 0.52 * u), (0.14 * u, 0.52 * u)], 0.07 * u,
                       style.darker(skin, 0.45))
    ctx.restore()


# --------------------------------------------------------------------- arms


def draw_arm(ctx, u, shoulder, elbow, wrist, outfit, shade=lambda c: c, hand_kind="open",
             hand_angle=None):
    """An arm from shoulder through elbow to wrist: sleeve (and skin below a short one), the
    cuff, the uniform's band and the hand."""
    sleeve = shade(outfit.shirt)
    skin = shade(outfit.skin)
    fore_angle = angle_of((wrist[0] - elbow[0], wrist[1] - elbow[1]))
    if hand_kind is not None:
        hand(ctx, wrist, hand_angle if hand_angle is not None else fore_angle + 180, u, skin,
             hand_kind)
    segment(ctx, elbow, wrist, FOREARM_W, sleeve if outfit.sleeves == "long" else skin, u)
    if outfit.sleeves == "long":
        cuff = add(wrist, direction(fore_angle + 180), 0.12 * u)
        style.limb(ctx, [add(cuff, direction(fore_angle + 90), FOREARM_W[1] * u * 0.9),
                         add(cuff, direction(fore_angle - 90), FOREARM_W[1] * u * 0.9)],
                   0.08 * u, style.darker(sleeve, 0.3))
    segment(ctx, shoulder, elbow, UPPER_ARM_W, sleeve, u)
    if outfit.stripe is not None:
        up = angle_of((elbow[0] - shoulder[0], elbow[1] - shoulder[1]))
        mid = add(shoulder, (elbow[0] - shoulder[0], elbow[1] - shoulder[1]), 0.4)
        style.limb(ctx, [add(mid, direction(up + 90), UPPER_ARM_W[0] * u * 0.85),
                         add(mid, direction(up - 90), UPPER_ARM_W[0] * u * 0.85)],
                   0.22 * u, outfit.stripe)


def arm(ctx, u, shoulder, hand_at, outfit=RESCUER, bend=-1, hand_kind="open", hand_angle=None,
        elbow=None):
    """A free arm (its body drawn elsewhere) reaching from the shoulder to `hand_at`; a given
    elbow is passed through instead of solving for one. Answers the elbow."""
    if elbow is None:
        elbow, wrist = reach(shoulder, hand_at, UPPER_ARM * u, FOREARM * u, bend)
    else:
        wrist = hand_at
    draw_arm(ctx, u, shoulder, elbow, wrist, outfit, hand_kind=hand_kind, hand_angle=hand_angle)
    return elbow


def forearm(ctx, u, start, wrist, outfit=RESCUER, hand_kind="open", hand_angle=None):
    """A forearm coming into a close-up from `start` (outside the picture) to the wrist."""
    bare = Outfit(outfit.shirt, outfit.trousers, outfit.shoes, outfit.skin, outfit.hair,
                  outfit.hair_style, outfit.sleeves)
    draw_arm(ctx, u, start, start, wrist, bare, hand_kind=hand_kind, hand_angle=hand_angle)


# ------------------------------------------------------------------- person


class Limb:
    """Where a limb goes: `to` a point its end reaches (bend +1 or -1 chooses the side of its
    middle joint), or two angles (upper and lower segment). `end` names the hand ("open",
    "flat", "fist", or None to hide it) and `end_angle` turns it (default: along the
    lower segment)."""

    def __init__(self, to=None, bend=1, angles=None, end="open", end_angle=None):
        self.to = to
        self.bend = bend
        self.angles = angles
        self.end = end
        self.end_angle = end_angle


def _solve(root, limb, l1, l2, u, mirror):
    if limb.to is not None:
        target = (limb.to[0] * mirror, limb.to[1])
        mid, end = reach(root, target, l1 * u, l2 * u, limb.bend)
    else:
        a1, a2 = limb.angles
        mid = add(root, direction(a1), l1 * u)
        end = add(mid, direction(a2), l2 * u)
    return mid, end


def person(ctx, u, hip, torso=0.0, outfit=RESCUER, facing=1, view="side", head_tilt=0.0,
           head_view=None, eyes="open", mouth="closed", arms=(None, None), legs=(None, None),
           layer="all", legs_hidden=False, neck=0.4):
    """Draws one person and answers the joints, in picture coordinates.

    hip: the hip joint (between the two in front view); torso: its lean (0 upright, + to the
    front); head_tilt: + lifts the chin (extends the neck); arms and legs: (near, far)
    Limb records, None for hanging or standing straight; neck: how much of the tilt the neck takes
    (lying on the back it arches up, -1, so the tipped head stays on the floor). layer "back" draws only what lies behind a
    person or thing the figure reaches over (far limbs, legs, torso, head), "front" only the
    near arm; "all" draws everything.
    """
    mirror = -1 if facing < 0 else 1
    hx, hy = hip[0] * mirror, hip[1]
    root = (hx, hy)
    axis = direction(torso)
    normal = (-axis[1], axis[0])
    shoulder = add(root, axis, TORSO * u)
    head_angle = torso - head_tilt
    head_c = add(add(shoulder, direction(torso - head_tilt * neck), NECK * u * 0.55),
                 direction(head_angle), NECK * u * 0.45)
    if view == "side":
        shoulders = [add(shoulder, normal, -0.15 * u), add(shoulder, normal, 0.1 * u)]
        hips = [root, add(root, normal, 0.15 * u)]
    else:
        across = normal
        shoulders = [add(shoulder, across, SHOULDER_HALF * u),
                     add(shoulder, across, -SHOULDER_HALF * u)]
        hips = [add(root, across, HIP_HALF * u), add(root, across, -HIP_HALF * u)]
    down = direction(torso + 180)
    # Hanging arms: a little forward in profile, a little out from the body from the front.
    arm_limbs = [a or Limb(angles=(torso + 180 + (6 if view == "side" else -8 * (1 - 2 * i)),
                                   torso + 180 + (0 if view == "side" else -3 * (1 - 2 * i))))
                 for i, a in enumerate(arms)]
    leg_limbs = [l or Limb(angles=(torso + 180, torso + 180), end_angle=90 + torso)
                 for l in legs]
    arm = [_solve(shoulders[i], arm_limbs[i], UPPER_ARM, FOREARM, u, mirror) for i in range(2)]
    leg = [_solve(hips[i], leg_limbs[i], THIGH, SHIN, u, mirror) for i in range(2)]

    ctx.save()
    if mirror < 0:
        ctx.scale(-1, 1)
    far = lambda c: style.darker(c, FAR_SIDE) if view == "side" else c

    def draw_leg(i, shade):
        if legs_hidden:
            return
        knee, ankle = leg[i]
        limb = leg_limbs[i]
        foot_angle = limb.end_angle if limb.end_angle is not None else angle_of(
            (ankle[0] - knee[0], ankle[1] - knee[1])) - 90
        if limb.end is not None:
            shoe(ctx, ankle, foot_angle, u, shade(outfit.shoes))
        segment(ctx, hips[i], knee, THIGH_W, shade(outfit.trousers), u)
        segment(ctx, knee, ankle, SHIN_W, shade(outfit.trousers), u)

    def draw_arm_i(i, shade):
        limb = arm_limbs[i]
        draw_arm(ctx, u, shoulders[i], arm[i][0], arm[i][1], outfit, shade, limb.end,
                 limb.end_angle)

    if layer == "body":
        arm_limbs = [Limb(angles=(0, 0), end=None)] * 2
    if layer in ("all", "back", "body"):
        if view == "side":
            if layer != "body":
                draw_arm_i(1, far)
            draw_leg(1, far)
        else:
            draw_leg(0, far)
            draw_leg(1, far)
        segment(ctx, shoulder, add(head_c, direction(head_angle + 180), 0.6 * u),
                (NECK_W, NECK_W), outfit.skin, u)
        _outlined(ctx, lambda c: torso_path(c, root, torso, u, view), outfit.shirt, u)
        if view == "side":
            draw_leg(0, lambda c: c)
        elif layer != "body":
            draw_arm_i(0, far)
            draw_arm_i(1, far)
        head(ctx, head_c, head_angle, u, outfit, head_view or view, eyes, mouth)
    if layer in ("all", "front") and view == "side":
        draw_arm_i(0, lambda c: style.lighter(c, NEAR_SIDE))
    ctx.restore()

    def world(p):
        return (p[0] * mirror, p[1])

    return {"hip": world(root), "shoulder": world(shoulder), "head": world(head_c),
            "hands": [world(arm[0][1]), world(arm[1][1])],
            "elbows": [world(arm[0][0]), world(arm[1][0])],
            "knees": [world(leg[0][0]), world(leg[1][0])],
            "feet": [world(leg[0][1]), world(leg[1][1])], "down": down}


def bust(ctx, u, head_at, torso=60.0, outfit=RESCUER, facing=1, head_tilt=0.0,
         mouth="closed", eyes="open"):
    """The upper body of someone leaning into a close-up: the head centred on `head_at`, the
    torso (leaning by `torso`) running out of the picture behind it, arms left to the caller.
    Answers the joints (the shoulder for the arms)."""
    mirror = -1 if facing < 0 else 1
    local_head = (head_at[0] * mirror, head_at[1])
    neck = add(direction(torso - head_tilt * 0.4), direction(torso - head_tilt), 0.45 / 0.55)
    shoulder = add(local_head, neck, -NECK * u * 0.55)
    hip = add(shoulder, direction(torso), -TORSO * u)
    return person(ctx, u, (hip[0] * mirror, hip[1]), torso, outfit, facing, "side",
                  head_tilt=head_tilt, mouth=mouth, eyes=eyes, layer="body", legs_hidden=True)


# ------------------------------------------------------------- common poses


def standing(ctx, u, x, floor_y, outfit, facing=1, view="side", arms=(None, None), **kw):
    """Standing on the floor at x; answers the joints."""
    ankle_y = floor_y - 0.32 * u
    hip = (x, ankle_y - (THIGH + SHIN) * u)
    return person(ctx, u, hip, 0.0, outfit, facing, view, arms=arms, **kw)


def chest_point(u, chest_x, floor_y, chest_drop=0.0):
    """Where the hands go on someone lying on the back (lying_on_back with the same numbers):
    the centre of the chest, on the lower half of the breastbone, at the chest's surface."""
    return (chest_x, floor_y - LYING_HIP * u - 1.02 * u + chest_drop)


LYING_HIP = 0.95  # height of the hip joint above the floor, lying on the back, in u
CHEST_AT = 0.7  # the centre of the chest, as a share of the torso from the hips


def lying_on_back(ctx, u, chest_x, floor_y, outfit=VICTIM, head_right=True, head_tilt=0.0,
                  eyes="closed", chest_drop=0.0, layer="all"):
    """Lying on the back on the floor, the centre of the chest at chest_x; the chest sinks by
    chest_drop (a compression). Answers the joints and "chest", the point where the hands go."""
    facing = -1 if head_right else 1
    s = 1 if head_right else -1
    body_y = floor_y - LYING_HIP * u
    hip = (chest_x - s * CHEST_AT * TORSO * u, body_y)
    reach_far = (THIGH + SHIN) * u * 1.05
    legs = (Limb(to=(hip[0] - s * reach_far, floor_y - 0.5 * u), end_angle=0),
            Limb(to=(hip[0] - s * reach_far, floor_y - 0.62 * u), end_angle=10))
    arm_far = (UPPER_ARM + FOREARM) * u * 1.05
    arms = (Limb(to=(hip[0] + s * (TORSO * u - arm_far), floor_y - 0.32 * u), end_angle=-90),
            Limb(to=(hip[0] + s * (TORSO * u - arm_far), floor_y - 0.5 * u), end_angle=-90))
    joints = person(ctx, u, hip, -90.0, outfit, facing, "side", head_tilt=head_tilt,
                    eyes=eyes, arms=arms, legs=legs, layer=layer,
                    neck=-1.0 if head_tilt > 0 else 0.4)
    if chest_drop:
        # The pressed breastbone: the chest flattened under the hands.
        cx, cy = chest_point(u, chest_x, floor_y)
        style.fill_ellipse(ctx, cx, cy + chest_drop * 0.5, 1.1 * u, chest_drop * 0.5 + 0.3 * u,
                           style.darker(outfit.shirt, 0.1))
    joints["chest"] = chest_point(u, chest_x, floor_y, chest_drop)
    return joints


KNEEL_BEHIND = 1.25  # height of the far-side knees above the floor line, head radii


def kneeling_over(ctx, u, hands_at, floor_y, outfit=RESCUER, facing=1, lean=40.0,
                  layer="all", head_tilt=-12.0, mouth="closed", hand_kind="flat"):
    """Kneeling beside someone on the floor, leaning over them with straight arms, both hands
    stacked at `hands_at` (the centre of their chest) and the shoulders straight above the
    hands: the compression posture. Draw layer "back" before the person on the floor and
    "front" after, so that the knees lie behind them and the hands on top. Answers the joints.
    """
    s = 1 if facing > 0 else -1
    arm_len = (UPPER_ARM + FOREARM) * u
    shoulder = (hands_at[0] - s * 0.1 * u, hands_at[1] - 0.3 * u - arm_len)
    axis = direction(lean)
    hip = (shoulder[0] - s * axis[0] * TORSO * u, shoulder[1] - axis[1] * TORSO * u)
    # The knees on the far side of the person on the floor: a little further back, so higher
    # in the picture, and hidden behind their body.
    knee_y = floor_y - KNEEL_BEHIND * u
    drop = min(THIGH * u, max(0.0, knee_y - hip[1]))
    phi = math.degrees(math.acos(drop / (THIGH * u)))
    legs = (Limb(angles=(180 - phi, -90), end_angle=-100),
            Limb(angles=(180 - phi - 6, -92), end_angle=-100))
    arms = (Limb(to=(hands_at[0] - s * 0.25 * u, hands_at[1] - 0.3 * u), bend=-1,
                 end=hand_kind, end_angle=90),
            Limb(to=(hands_at[0] - s * 0.15 * u, hands_at[1] - 0.62 * u), bend=-1,
                 end=hand_kind, end_angle=90))
    return person(ctx, u, hip, lean, outfit, facing, "side", head_tilt=head_tilt, arms=arms,
                  legs=legs, layer=layer, mouth=mouth)
