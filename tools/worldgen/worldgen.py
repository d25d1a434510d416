#!/usr/bin/env python3
"""Writes the play scene's world prefabs (content/prefabs/world/*.json) and the vehicle prefabs
(content/prefabs/vehicles/*.json) from the layout below: walls, floors, furniture and roads are
hundreds of boxes, easier to keep right as numbers than by hand. Run from the repository root:
    python3 tools/worldgen/worldgen.py
Every place root sits at the origin, so a child's position is its world position."""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
WORLD_DIR = os.path.join(ROOT, "content", "prefabs", "world")
VEHICLE_DIR = os.path.join(ROOT, "content", "prefabs", "vehicles")

WALL_T = 0.2        # wall thickness
STOREY = 3.5        # upper floor height of the house
WALL_H = 3.3        # ground floor walls end under the upper slab
WALL_LAYER = 11     # walls: the follow camera's line-of-sight mask pulls it in front of them

C = {
    "grass": [0.35, 0.6, 0.3, 1], "lawn": [0.42, 0.7, 0.35, 1], "road": [0.25, 0.25, 0.27, 1],
    "pave": [0.7, 0.7, 0.68, 1], "line": [0.95, 0.95, 0.9, 1], "houseWall": [0.93, 0.87, 0.75, 1],
    "innerWall": [0.98, 0.95, 0.9, 1], "floorWood": [0.7, 0.52, 0.35, 1], "tiles": [0.85, 0.85, 0.88, 1],
    "carpet": [0.75, 0.55, 0.7, 1], "schoolWall": [0.85, 0.6, 0.45, 1], "schoolFloor": [0.8, 0.78, 0.7, 1],
    "desk": [0.6, 0.45, 0.3, 1], "chair": [0.3, 0.4, 0.6, 1], "counter": [0.7, 0.7, 0.75, 1],
    "sofa": [0.55, 0.25, 0.25, 1], "bed": [0.9, 0.6, 0.75, 1], "board": [0.15, 0.3, 0.2, 1],
    "tinaWall": [0.7, 0.8, 0.95, 1], "momWall": [0.95, 0.8, 0.6, 1], "bench": [0.5, 0.35, 0.2, 1],
    "tree": [0.2, 0.5, 0.2, 1], "trunk": [0.45, 0.3, 0.15, 1], "asphaltLot": [0.35, 0.35, 0.37, 1],
    "stairs": [0.6, 0.45, 0.3, 1], "rail": [0.4, 0.3, 0.2, 1], "yard": [0.6, 0.58, 0.52, 1],
}


def r(v):
    return [round(x, 4) for x in v]


def obj(name, pos=None, comps=None, children=None, rot=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = r(pos)
    if rot is not None:
        o["rotation"] = r(rot)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(shape, size, color):
    return {"type": "MeshRenderer", "fields": {"shape": shape, "size": r(size), "color": color}}


def collider(size, trigger=False, center=None):
    f = {"size": r(size)}
    if trigger:
        f["isTrigger"] = True
    if center is not None:
        f["center"] = r(center)
    return {"type": "BoxCollider", "fields": f}


def nav(size, walkable):
    return {"type": "NavMeshSource", "fields": {"shape": "Box", "size": r(size), "walkable": walkable}}


def box(name, x0, x1, y0, y1, z0, z1, color, solid=True, walk=None):
    """An axis-aligned box between the given bounds. solid: a collider; walk: True walkable floor,
    False an obstacle on the navmesh, None not on the navmesh."""
    size = [x1 - x0, y1 - y0, z1 - z0]
    comps = [mesh("box", size, color)]
    if solid:
        comps.append(collider(size))
    if walk is not None:
        comps.append(nav(size, walk))
    return obj(name, [(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2], comps)


def floor(name, x0, x1, z0, z1, top, color, walk=True):
    return box(name, x0, x1, top - 0.2, top, z0, z1, color, solid=walk, walk=True if walk else None)


def decal(name, x0, x1, z0, z1, color, y=0.0):
    """Paint on the ground (roads, rugs): drawn only; the ground carries and walks."""
    return obj(name, [(x0 + x1) / 2, y + 0.005, (z0 + z1) / 2], [mesh("box", [x1 - x0, 0.01, z1 - z0], color)])


def wall_x(name, x0, x1, z, y0, y1, color, gaps=()):
    """A wall along x at z with doorways (centre, width)."""
    parts, cur = [], x0
    for (c, w) in sorted(gaps):
        if c - w / 2 > cur:
            parts.append((cur, c - w / 2))
        cur = c + w / 2
    if cur < x1:
        parts.append((cur, x1))
    return [dict(box(f"{name}{i}", a, b, y0, y1, z - WALL_T / 2, z + WALL_T / 2, color, walk=False), layer=WALL_LAYER)
            for i, (a, b) in enumerate(parts)]


def wall_z(name, z0, z1, x, y0, y1, color, gaps=()):
    parts, cur = [], z0
    for (c, w) in sorted(gaps):
        if c - w / 2 > cur:
            parts.append((cur, c - w / 2))
        cur = c + w / 2
    if cur < z1:
        parts.append((cur, z1))
    return [dict(box(f"{name}{i}", x - WALL_T / 2, x + WALL_T / 2, y0, y1, a, b, color, walk=False), layer=WALL_LAYER)
            for i, (a, b) in enumerate(parts)]


def prop(name, x, y, z, sx, sy, sz, color, obstacle=True, shape="box"):
    """Furniture standing on the floor at (x, y, z)."""
    comps = [mesh(shape, [sx, sy, sz], color), collider([sx, sy, sz])]
    if obstacle:
        comps.append(nav([sx, sy, sz], False))
    return obj(name, [x, y + sy / 2, z], comps)


def spot(name, x, y, z, yaw=0):
    """A named point the levels place things at or aim arrows at."""
    return obj(name, [x, y, z], rot=[0, yaw, 0] if yaw else None)


def marker():
    return {"type": "MiniMapMarker", "fields": {"isActive": False}}


def burst(name, x, y, z, color):
    """A one-shot puff of particles, switched on by the pickup it belongs to."""
    return obj(name, [x, y, z], [{"type": "ParticleSystem", "fields": {
        "looping": False, "duration": 0.4, "burstCount": 24, "emissionRate": 20, "startLifetime": 0.8,
        "startSpeed": 2.0, "startSize": 0.15, "endSize": 0.02, "startColor": color, "endColor": color[:3] + [0],
        "spreadAngle": 180, "emitRadius": 0.2}}], active=False)


def tree(name, x, z):
    return obj(name, [x, 0, z], [collider([0.4, 3, 0.4], center=[0, 1.5, 0]), nav([0.4, 3, 0.4], False)], [
        obj("Trunk", [0, 1, 0], [mesh("cylinder", [0.3, 2, 0.3], C["trunk"])]),
        obj("Crown", [0, 2.6, 0], [mesh("sphere", [1.8, 1.8, 1.8], C["tree"])])])


# ---------------------------------------------------------------- the house
def trigger(size, center=(0, 1, 0)):
    return collider(size, trigger=True, center=list(center))


def swing_door(name, pos, yaw, inside, outside, width=2.0):
    """A door that swings open for who walks up to it and shuts again by itself: the door's animator on the
    root, the inside volume first (child 0, where the outside trigger finds it), the outside volume named
    "Outside" (where the inside trigger finds it), then the leaf. The leaf is the hinge at the doorway's
    left edge that the animator's clips turn, with the panel hanging from it. It has no collider: the
    volumes are the door's only colliders, so nobody is ever shut in by a door that is slow to open."""
    vol = [width, 2, 1]
    leaf = width - 0.1
    # "swingdoor": the volumes' scripts name the side the visitor stands on, so its leaf swings away from them
    return obj(name, pos, [{"type": "Animator", "fields": {"controller": "swingdoor"}}], rot=[0, yaw, 0], children=[
        obj("Inside", [0, 0, 0.8], [trigger(vol)] + inside),
        obj("Outside", [0, 0, -0.8], [trigger(vol)] + outside),
        obj("Leaf", [-leaf / 2, 1.1, 0], children=[
            obj("Panel", [leaf / 2, 0, 0], [mesh("box", [leaf, 2.2, 0.06], C["desk"])])])])


def decor(name, parts, children=()):
    """Room content the doors switch on and off: drawn only, so that it changes no path or collision."""
    return obj(name, children=[obj(n, [x, y + sy / 2, z], [mesh("box", [sx, sy, sz], c)])
                               for n, x, y, z, sx, sy, sz, c in parts] + list(children))


def house():
    s = []  # the structure: always on, whatever the doors switch
    hw, iw = C["houseWall"], C["innerWall"]
    # ground floor: painted floors over the ground slab
    s.append(decal("LoungeFloor", -10, 0, 0, 16, C["floorWood"]))
    s.append(decal("HallFloor", 0, 10, 0, 8, C["floorWood"]))
    s.append(decal("KitchenFloor", 0, 10, 8, 16, C["tiles"]))
    # outer walls, full height; front door at (0, 0, 0), kitchen door at (10, 0, 12)
    s += wall_x("SouthWall", -10, 10, 0, 0, 6.5, hw, gaps=[(0, 2.0)])
    s += wall_x("NorthWall", -10, 10, 16, 0, 6.5, hw)
    s += wall_z("WestWall", 0, 16, -10, 0, 6.5, hw)
    s += wall_z("EastWall", 0, 16, 10, 0, 6.5, hw, gaps=[(12, 2.0)])
    # above the front door and kitchen door
    s.append(dict(box("FrontLintel", -1, 1, 2.4, 6.5, -0.1, 0.1, hw, walk=False), layer=WALL_LAYER))
    s.append(dict(box("KitchenLintel", 9.9, 10.1, 2.4, 6.5, 11, 13, hw, walk=False), layer=WALL_LAYER))
    # ground floor partitions: lounge | hall, lounge | kitchen, hall | kitchen
    s += wall_z("LoungeWall", 2, 16, 0, 0, WALL_H, iw, gaps=[(4.5, 2.0), (12, 2.0)])
    s += wall_x("HallKitchenWall", 0, 10, 8, 0, WALL_H, iw, gaps=[(3.5, 2.0)])
    # stairs: a 2 m ramp from (8, 0, 1) up north to (8, 3.5, 7)
    run, rise = 6.0, STOREY
    length = math.hypot(run, rise)
    angle = math.degrees(math.atan2(rise, run))
    n = (0.0, math.cos(math.radians(angle)), -math.sin(math.radians(angle)))
    centre = [8 - 0.1 * n[0], rise / 2 - 0.1 * n[1], 4 - 0.1 * n[2]]
    s.append(dict(obj("Stairs", centre, [mesh("box", [2, 0.2, length], C["stairs"]), collider([2, 0.2, length]),
                                         nav([2, 0.2, length], True)], rot=[-angle, 0, 0]), layer=WALL_LAYER))
    s.append(dict(box("StairWall", 6.9, 7.0, 0, WALL_H, 1, 7, iw, walk=False), layer=WALL_LAYER))
    # the upper floor over the whole house, with the stairwell x 7..9, z 1..7 left open
    top = STOREY
    # (the ground floor's ceiling: on the wall layer, so the follow camera stays under it)
    s.append(dict(floor("UpperFloorWest", -10, 7, 0, 16, top, C["floorWood"]), layer=WALL_LAYER))
    s.append(dict(floor("UpperFloorEast", 9, 10, 0, 16, top, C["floorWood"]), layer=WALL_LAYER))
    s.append(dict(floor("UpperFloorStairTop", 7, 9, 7, 16, top, C["floorWood"]), layer=WALL_LAYER))
    s.append(dict(floor("UpperFloorStairFoot", 7, 9, 0, 1, top, C["floorWood"]), layer=WALL_LAYER))
    # the rail keeps people off the deep end of the stairwell only; by the top the ramp is a small step
    # below the corridor, and the way onto the 1 m landing stays wide
    s.append(box("StairRail", 6.9, 7.0, top, top + 1.0, 1, 4.5, C["rail"], walk=False))
    # upper rooms: doors in the z = 8 wall at x = -6, 0, 6; partitions at x = -3 and 3
    s += wall_x("RoomsWall", -10, 10, 8, top, top + 2.8, iw, gaps=[(-6, 1.8), (0, 1.8), (6, 1.8)])
    s += wall_z("GirlThomasWall", 8, 16, -3, top, top + 2.8, iw)
    s += wall_z("ThomasBabyWall", 8, 16, 3, top, top + 2.8, iw)
    s.append(decal("GirlRug", -9, -4, 9, 13, C["carpet"], y=top))

    lounge = obj("Lounge", children=[
        prop("Sofa", -6, 0, 12.5, 3.2, 0.9, 1.0, C["sofa"]),
        prop("CoffeeTable", -6, 0, 10, 1.4, 0.45, 0.8, C["desk"]),
        prop("TV", -6, 0, 15.5, 2.0, 1.2, 0.3, [0.1, 0.1, 0.12, 1]),
        spot("TabSpot", -7.5, 0.45, 10),        # the tab's pick-up spot (level eight)
        spot("Centre", -5, 0, 6)])
    kitchen = obj("Kitchen", children=[
        prop("Counter", 5, 0, 15.3, 8, 0.9, 0.8, C["counter"]),
        prop("Stove", 8.5, 0, 15.3, 1.0, 0.95, 0.8, [0.2, 0.2, 0.2, 1]),
        prop("KitchenTable", 4, 0, 11.5, 2.0, 0.75, 1.2, C["desk"]),
        spot("MomSpot", 6, 0, 13.5, 180), spot("Centre", 5, 0, 11)])
    lawn = obj("Lawn", children=[
        decal("Grass", 10, 22, 4, 16, C["lawn"]),
        tree("Tree", 19, 14),
        prop("GardenBench", 17, 0, 6, 2.0, 0.5, 0.6, C["bench"]),
        spot("Centre", 15, 0, 10),
        # a lucky star turning over the grass: touched, it sparkles away
        obj("Star", [14, 0, 13], [collider([1, 2, 1], trigger=True, center=[0, 1, 0]),
                                  {"type": "particleScript", "fields": {"p1": "/World/House/Lawn/StarSparkle"}}],
            [obj("Shape", [0, 1, 0], [mesh("sphere", [0.4, 0.4, 0.12], [1, 0.85, 0.1, 1]),
                                      {"type": "RotateObjectC", "fields": {"rotateY": 90}}])]),
        burst("StarSparkle", 14, 1, 13, [1, 0.9, 0.3, 1]),
        # snow left on the grass by the bench, and the shovel lying ready: touched, it goes into her hands
        # (the player's own "Shovel") and its button comes up on the HUD; each strike on a heap clears it
        obj("LyingShovel", [13, 0, 7], [collider([1, 2, 1], trigger=True, center=[0, 1, 0]),
                                        {"type": "particle2", "fields": {"p": "/Player/Shovel"}}],
            [obj("Handle", [0, 0.05, 0], [mesh("cylinder", [0.05, 1.1, 0.05], C["trunk"])], rot=[90, 0, 0]),
             obj("Blade", [0, 0.03, 0.6], [mesh("box", [0.3, 0.04, 0.35], [0.55, 0.55, 0.6, 1])])]),
        obj("ShovelGrip", [13, 0, 7], [collider([1, 2, 1], trigger=True, center=[0, 1, 0]),
                                       {"type": "particleScript", "fields": {"p1": "/Hud/ShovelButton"}}]),
        dict(obj("SnowHeap0", [16, 0.25, 8.5], [mesh("sphere", [1.2, 0.5, 1.0], [0.95, 0.97, 1, 1]),
                                                collider([1.2, 0.5, 1.0])]), tag="Ice"),
        dict(obj("SnowHeap1", [18.6, 0.2, 9.2], [mesh("sphere", [1.0, 0.4, 0.9], [0.95, 0.97, 1, 1]),
                                                 collider([1.0, 0.4, 0.9])]), tag="Ice"),
        burst("SnowBurst", 17, 0.5, 8.8, [1, 1, 1, 1])])
    # the passage between kitchen and lawn: each volume puts the visitor at its first child
    lawn_door = obj("LawnDoor", children=[
        obj("EnterLawn", [9.3, 1, 12], [collider([1, 2, 2], trigger=True),
                                       {"type": "EnterLawn", "fields": {
                                           "blackScreen": "/Hud/BlackScreen", "kitchen": "/World/House/Kitchen",
                                           "lawn": "/World/House/Lawn", "Tags": ["Player"]}}],
            children=[spot("Arrive", 3.2, -1, 0)]),
        obj("EnterHouse", [10.7, 1, 12], [collider([1, 2, 2], trigger=True),
                                         {"type": "EnterLawn", "fields": {
                                             "blackScreen": "/Hud/BlackScreen", "kitchen": "/World/House/Kitchen",
                                             "lawn": "/World/House/Lawn", "Tags": ["Player"]}}],
            children=[spot("Arrive", -3.2, -1, 0)])])
    corridor = obj("Corridor", children=[prop("Shelf", -9.6, top, 4, 0.5, 1.6, 2.0, C["desk"]),
                                         spot("StairTop", 8, top, 7.5), spot("Centre", 0, top, 4)])
    girl = obj("GirlRoom", children=[
        prop("Bed", -8, top, 14, 2.0, 0.6, 2.4, C["bed"]),
        prop("Desk", -5, top, 15, 1.6, 0.75, 0.8, C["desk"]),
        prop("DeskChair", -5, top, 14, 0.5, 0.5, 0.5, C["chair"]),
        spot("BedSpot", -8, top, 14), spot("DeskSpot", -5, top, 13.8, 0), spot("BagSpot", -4.5, top, 10),
        spot("Start", -6, top, 11, 180), spot("Centre", -6.5, top, 12)])
    thomas = obj("ThomasRoom", children=[
        prop("Bed", -1.5, top, 14.5, 1.8, 0.6, 2.2, [0.3, 0.5, 0.85, 1]),
        prop("Toys", 1.8, top, 15, 1.0, 0.6, 1.0, [0.9, 0.3, 0.2, 1]),
        spot("ThomasSpot", 0.5, top, 12, 180), spot("Centre", 0, top, 12)])
    baby = obj("BabyRoom", children=[
        prop("Crib", 8, top, 14, 1.4, 1.0, 1.0, [0.95, 0.95, 0.8, 1]),
        prop("Dresser", 4, top, 15.3, 1.4, 1.0, 0.6, C["desk"]),
        spot("CribSpot", 8, top, 12.8), spot("Centre", 6.5, top, 12)])
    doors = obj("Doors", children=[
        {"prefab": "Door", "name": f"{room}Door", "position": [x, top, 8],
         "set": {"DoorSystem::DoorManager": {"RoomItems": f"/World/House/{room}",
                                             "previousRoomItems": "/World/House/Corridor"}},
         # the corridor is where everybody walks to the stairs: the outer volume hugs the door, so only
         # who walks up to the door is taken through it
         "overrides": {"GoOutSide": {"position": [0, 1, -0.4], "set": {"BoxCollider": {"size": [1.6, 2, 0.5]}}}}}
        for room, x in (("GirlRoom", -6), ("ThomasRoom", 0), ("BabyRoom", 6))])
    entrance = obj("FrontDoor", [0, 0, -1.5], children=[spot("Outside", 0, 0, 0), spot("Inside", 0, 0, 3)])
    # The ground floor's swinging doors and the room content they switch. The hall's content goes off 5 s
    # after she leaves by the front door and comes back when she comes in, armed to go off again unless
    # she walks on into the hall within 10 s; the kitchen's likewise through the hall door, and the
    # lounge's goes off when she leaves it and comes back for good the first time she walks in.
    hall_decor = decor("HallDecor", [("CoatRack", 1.6, 0, 0.5, 0.5, 1.8, 0.5, C["rail"]),
                                     ("ShoeRack", -1.6, 0, 0.4, 1.0, 0.4, 0.35, C["desk"])], children=[
        obj("DoubleCheck", [4, 0, 1.8], [trigger([3, 2, 3.2]),
                                         {"type": "DoubleCheck", "fields": {"enabled": False, "Tags": ["Player"],
                                                                            "RoomItems": "/World/House/HallDecor"}}])])
    kitchen_decor = decor("KitchenDecor", [("FruitBowl", 4, 0.75, 11.5, 0.4, 0.15, 0.4, [0.9, 0.5, 0.1, 1]),
                                           ("Kettle", 7, 0.9, 15.3, 0.25, 0.3, 0.25, [0.8, 0.8, 0.85, 1])],
                          children=[obj("DoubleCheck", [3.5, 0, 9.8], [
                              trigger([2.4, 2, 1.2]),
                              {"type": "DoubleCheck", "fields": {"enabled": False, "Tags": ["Player"],
                                                                 "RoomItems": "/World/House/KitchenDecor"}}])])
    lounge_decor = decor("LoungeDecor", [("Lamp", -9.3, 0, 15.3, 0.4, 1.6, 0.4, [0.95, 0.9, 0.6, 1]),
                                         ("Rug", -6, 0.01, 10, 3.0, 0.01, 2.0, [0.6, 0.3, 0.4, 1])])
    # Whoever comes into the kitchen from the lounge brings its content back (it may have gone off
    # behind her at the hall door).
    kitchen_check = obj("KitchenCheck", [1.2, 0, 12], [trigger([1.6, 2, 2]),
                                                       {"type": "OutterDoubleCheck", "fields": {
                                                           "Tags": ["Player"], "RoomItems": "/World/House/KitchenDecor"}}])
    hall_door = "/World/House/HallDecor"
    front = swing_door("EntranceDoor", [0, 0, 0], 0,
                       [{"type": "DoorOpenInside", "fields": {"RoomItems": hall_door, "Tags": ["Player"]}}],
                       [{"type": "DoorOpenOutside", "fields": {"RoomItems": hall_door, "Tags": ["Player"]}}])
    # the hall door of the kitchen: inside is the kitchen (+Z); people on their own jobs only swing it
    kitchen_door = swing_door("KitchenDoor", [3.5, 0, 8], 0,
                              [{"type": "InnerDoorOpenInside", "fields": {
                                  "previousRoomItems": "/World/House/KitchenDecor", "nextRoomItems": hall_door,
                                  "DCheck": hall_door + "/DoubleCheck", "outterDCheck": "/World/House/KitchenCheck",
                                  "Tags": ["Player"], "SimpleDoorTags": ["AI"]}}],
                              [{"type": "InnerDoorOpenOutside", "fields": {
                                  "nextRoomItems": "/World/House/KitchenDecor",
                                  "innerDCheck": "/World/House/KitchenDecor/DoubleCheck",
                                  "doubleCheck": "/World/House/KitchenDecor/DoubleCheck",
                                  "outterDCheck": "/World/House/KitchenCheck",
                                  "Tags": ["Player"], "SimpleDoorTags": ["AI"]}}])
    # the lounge door from the hall: inside is the lounge (-X)
    lounge_door = swing_door("LoungeDoor", [0, 0, 4.5], -90,
                             [{"type": "DoorOpenInsideSimple", "fields": {"RoomItems": "/World/House/LoungeDecor"}}],
                             [{"type": "DoorOpenOutsideSimple", "fields": {
                                 "RoomItems": "/World/House/LoungeDecor", "Tags": ["Player"],
                                 "animator": "/World/House/LoungeDoor", "solid": "/World/House/LoungeDoor/Outside"}}])
    return obj("House", comps=[marker()], children=[
        obj("Structure", children=s), lounge, kitchen, lawn, lawn_door, corridor, girl, thomas, baby, doors,
        entrance, spot("Hall", 4, 0, 4), hall_decor, kitchen_decor, lounge_decor, kitchen_check, front,
        kitchen_door, lounge_door])


# ---------------------------------------------------------------- the street
ROAD_Z, BACK_Z, WEST_X, EAST_X, ROAD_W = -8.0, -60.0, -70.0, 170.0, 8.0


def street():
    c = []
    h = ROAD_W / 2
    c.append(decal("MainRoad", WEST_X - h, EAST_X + h, ROAD_Z - h, ROAD_Z + h, C["road"]))
    c.append(decal("BackRoad", WEST_X - h, EAST_X + h, BACK_Z - h, BACK_Z + h, C["road"]))
    c.append(decal("WestRoad", WEST_X - h, WEST_X + h, BACK_Z + h, ROAD_Z - h, C["road"]))
    c.append(decal("EastRoad", EAST_X - h, EAST_X + h, BACK_Z + h, ROAD_Z - h, C["road"]))
    for i, x in enumerate(range(int(WEST_X) + 6, int(EAST_X) - 4, 10)):
        c.append(obj(f"Line{i}", [x, 0.012, ROAD_Z], [mesh("box", [4, 0.01, 0.2], C["line"])]))
    c.append(decal("NorthPavement", WEST_X - h - 2, EAST_X + h + 2, ROAD_Z + h, ROAD_Z + h + 2, C["pave"], 0.005))
    c.append(decal("SouthPavement", WEST_X + h, EAST_X - h, ROAD_Z - h - 2, ROAD_Z - h, C["pave"], 0.005))
    # the loop the traffic drives, anticlockwise seen from above, on the right-hand lane
    lane = 2.0
    loop = [(WEST_X + lane, ROAD_Z - lane), (EAST_X - lane, ROAD_Z - lane), (EAST_X - lane, BACK_Z + lane),
            (WEST_X + lane, BACK_Z + lane)]
    pts = []
    for i in range(4):
        a, b = loop[i], loop[(i + 1) % 4]
        steps = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1]) // 40))
        for k in range(steps):
            t = k / steps
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    c.append(obj("TrafficLoop", comps=[{"type": "TrafficPath", "fields": {"loop": True}}],
                 children=[spot(f"P{i}", x, 0, z) for i, (x, z) in enumerate(pts)]))
    # walkways of the passers-by on the north pavement (back and forth)
    for name, x0, x1 in (("WalkwayWest", -40, -14), ("WalkwayMid", 14, 60), ("WalkwayEast", 112, 150)):
        c.append(obj(name, comps=[{"type": "TrafficPath", "fields": {"loop": True}}],
                     children=[spot("P0", x0, 0, ROAD_Z + h + 1.2), spot("P1", x1, 0, ROAD_Z + h + 1.2),
                               spot("P2", x1, 0, ROAD_Z + h + 0.6), spot("P3", x0, 0, ROAD_Z + h + 0.6)]))
    # pick-up points by the road where a waiting person is collected by vehicle
    def pick_up(name, x, z, destination):
        # fades in from black, the waiting person leaves the road and the destination marker shows
        return obj(name, [x, 0, z], [collider([4, 2, 3], trigger=True, center=[0, 1, 0]),
                                     {"type": "TakePassenger", "fields": {
                                         "particles": f"./PickUpPoints/{name}/Marker",
                                         "helpingMale": f"./PickUpPoints/{name}/Waiting",
                                         "endPosition": f"./PickUpPoints/Destinations/{destination}",
                                         "startCanvas": "/Hud/PassengerMessage",
                                         "startText": "/Hud/PassengerMessage/Text",
                                         "BlackPanel": "/Hud/BlackScreen", "blackScreen": "/Hud/BlackScreen"}}],
                   children=[obj("Marker", [0, 0.03, 0], [mesh("cylinder", [3, 0.04, 3], [1, 0.85, 0.1, 0.6])]),
                             obj("Waiting", [0, 0, 1.2], children=[
                                 obj("Body", [0, 0.8, 0], [mesh("capsule", [0.55, 1.3, 0.4], [0.6, 0.4, 0.3, 1])]),
                                 obj("Head", [0, 1.6, 0], [mesh("sphere", [0.3, 0.32, 0.3], [0.9, 0.75, 0.6, 1])])])],
                   active=False)

    def destination(name, x, z):
        return obj(name, [x, 0.03, z], [mesh("cylinder", [3, 0.04, 3], [0.2, 0.9, 0.3, 0.6])], active=False)
    c.append(obj("PickUpPoints", children=[
        pick_up("MomPickUp", -52, -13, "HomeDropOff"),
        pick_up("TinaPickUp", 4, -13, "TinaDropOff"),
        obj("Destinations", children=[destination("HomeDropOff", 0, -3), destination("TinaDropOff", 148, -13)])]))
    for i, x in enumerate([-30, -10, 30, 55, 120, 135]):
        c.append(tree(f"Tree{i}", x, ROAD_Z + h + 4))
    c.append(spot("HouseFront", 0, 0, -3))
    c.append(spot("BikeSpot", 4, 0, -4))
    c.append(spot("CarSpot", -6, 0, -4))
    return obj("Street", children=c)


# ---------------------------------------------------------------- the school
def school():
    w, fl = C["schoolWall"], C["schoolFloor"]
    s = [decal("Floor", 70, 110, 4, 44, fl)]
    H = 3.5
    # outer walls: entrance (90, 0, 4), yard door (110, 0, 9)
    s += wall_x("SouthWall", 70, 110, 4, 0, H, w, gaps=[(90, 2.4)])
    s += wall_x("NorthWall", 70, 110, 44, 0, H, w)
    s += wall_z("WestWall", 4, 44, 70, 0, H, w)
    s += wall_z("EastWall", 4, 44, 110, 0, H, w, gaps=[(9, 2.0)])
    # hall x 80..100, z 4..14; west and east of it (x 70..80, 100..110, z 4..14) closed store rooms
    s += wall_z("HallWestWall", 4, 14, 80, 0, H, w)
    s += wall_z("HallEastWall", 4, 14, 100, 0, H, w, gaps=[(9, 2.0)])  # the yard corridor passes here
    s += wall_x("CorridorWall", 100, 110, 14, 0, H, w)
    # z = 14: classroom door (82), cafeteria door (98)
    s += wall_x("HallNorthWall", 70, 100, 14, 0, H, w, gaps=[(82, 2.0), (98, 2.0)])
    # classroom | cafeteria at x = 90 (z 14..32); classroom/cafeteria | office at z = 32, office door (84)
    s += wall_z("ClassCafeWall", 14, 32, 90, 0, H, w)
    s += wall_x("OfficeWall", 70, 90, 32, 0, H, w, gaps=[(84, 2.0)])
    s += wall_x("CafeNorthWall", 90, 110, 32, 0, H, w)
    s += wall_z("OfficeEastWall", 32, 44, 90, 0, H, w)
    s.append(decal("HallFloor", 80, 100, 4, 14, [0.75, 0.7, 0.6, 1], y=0.006))

    desks = []
    for row, z in enumerate([18, 22, 26]):
        for col, x in enumerate([74, 76, 78, 84, 86]):
            if (x, z) in ((76, 22), (78, 22)):
                continue  # the two seats the story uses get their own names
            desks.append(prop(f"Desk{row}{col}", x, 0, z + 0.8, 1.2, 0.75, 0.6, C["desk"]))
    classroom = obj("Classroom", comps=[marker()], children=desks + [
        prop("TinaDesk", 76, 0, 22.8, 1.2, 0.75, 0.6, C["desk"]),
        prop("PlayerDesk", 78, 0, 22.8, 1.2, 0.75, 0.6, C["desk"]),
        prop("TeacherDesk", 80, 0, 30.3, 2.0, 0.8, 0.8, C["desk"]),
        obj("Blackboard", [80, 1.6, 31.85], [mesh("box", [5, 1.4, 0.05], C["board"])]),
        spot("TinaSeat", 76, 0, 22, 0), spot("PlayerSeat", 78, 0, 22, 0), spot("Aisle", 80, 0, 18),
        spot("TeacherSpot", 80, 0, 29, 180), spot("Door", 82, 0, 13), spot("TimSeat", 84, 0, 22),
        spot("Centre", 80, 0, 24)])
    tables = [prop("FriendsTable", 96, 0, 24, 2.4, 0.75, 1.2, C["desk"])]
    for i, (x, z) in enumerate([(96, 18), (104, 18), (104, 24), (96, 29)]):
        tables.append(prop(f"Table{i}", x, 0, z, 2.4, 0.75, 1.2, C["desk"]))
    cafeteria = obj("Cafeteria", comps=[marker()], children=tables + [
        prop("FoodCounter", 108.6, 0, 26, 0.8, 1.0, 6, C["counter"]),
        spot("CounterSpot", 107.5, 0, 28, 90), spot("TableSeat", 96, 0, 22.8, 0),
        spot("FriendSeatA", 95, 0, 25.2, 180), spot("FriendSeatB", 97, 0, 25.2, 180),
        spot("Door", 98, 0, 13), spot("Centre", 100, 0, 21)])
    office = obj("Office", comps=[marker()], children=[
        prop("OfficeDesk", 78, 0, 38.5, 2.4, 0.8, 1.0, C["desk"]),
        prop("Chair", 78, 0, 40.3, 0.6, 0.5, 0.6, C["chair"], obstacle=False),
        prop("Cabinet", 88, 0, 43.3, 2.0, 2.0, 0.6, [0.5, 0.5, 0.55, 1]),
        spot("PrincipalChair", 78, 0, 40, 180), spot("Visitor", 80, 0, 36), spot("Door", 84, 0, 31),
        spot("Centre", 80, 0, 37)])
    hall = obj("Hall", children=[spot("Entrance", 90, 0, 5.5), spot("Centre", 90, 0, 9)])
    yard = obj("Yard", comps=[marker()], children=[
        decal("Ground", 110, 130, 4, 44, C["yard"]),
        box("Fence0", 130, 130.2, 0, 1.2, 4, 44, C["rail"], walk=False),
        box("Fence1", 110, 130, 0, 1.2, 44, 44.2, C["rail"], walk=False),
        tree("Tree", 126, 40),
        spot("Fight", 120, 0, 24), spot("Door", 112, 0, 9), spot("Centre", 120, 0, 20)])
    parking = obj("Parking", comps=[marker()], children=[
        decal("Lot", 72, 88, -3, 3, C["asphaltLot"]),
        spot("BikeTrigger", 80, 0, 0), spot("BikeSpot", 76, 0, 0, 90), spot("CarSpot", 84, 0, 0, 90)])
    return obj("School", children=[obj("Structure", children=s), parking, hall, classroom, cafeteria, office, yard])


def small_house(name, x0, x1, z0, z1, door_x, color, marker_on=True):
    """A one-room house whose door faces the road (south, z0)."""
    s = [decal("Floor", x0, x1, z0, z1, C["floorWood"])]
    s += wall_x("FrontWall", x0, x1, z1, 0, 3.2, color, gaps=[(door_x, 2.0)])
    s += wall_x("BackWall", x0, x1, z0, 0, 3.2, color)
    s += wall_z("WestWall", z0, z1, x0, 0, 3.2, color)
    s += wall_z("EastWall", z0, z1, x1, 0, 3.2, color)
    inside = [prop("Table", x1 - 3, 0, z0 + 3, 2, 0.75, 1.2, C["desk"]),
              prop("Sofa", x0 + 2, 0, z0 + 1.2, 2.4, 0.9, 0.9, C["sofa"])]
    comps = [marker()] if marker_on else []
    return obj(name, comps=comps, children=[obj("Structure", children=s), obj("Inside", children=inside),
                                            spot("Door", door_x, 0, z1), spot("Centre", (x0 + x1) / 2, 0, (z0 + z1) / 2)])


def street_door(x, z, inside, outside, width=2.0):
    """A door that swings open for who walks up to it and shuts 5 s later, facing +z (the room lies at -z
    of it). The volumes are capsules so that the box on the root is the door's solid collider:
    child 0 is the volume in the room, "Outside" the one on the approach side."""
    def volume(name, dz, comp):
        return obj(name, [0, 0, dz], [{"type": "CapsuleCollider", "fields": {
            "isTrigger": True, "radius": 0.7, "height": 2.0, "center": [0, 1, 0]}}, comp])
    # The leaf (last: child 0 is the room's volume) is the hinge at the doorway's left edge that the
    # animator's clips turn, with the panel hanging from it. The solid box stays on the root, where the
    # volumes' scripts switch it off while the door is open and on again once it shuts.
    return dict(obj("FrontDoor", [x, 0, z], [
        {"type": "Animator", "fields": {"controller": "door"}},
        collider([width, 2.2, 0.1], center=[0, 1.1, 0])],
        [volume("Inside", -0.9, inside), volume("Outside", 0.9, outside),
         obj("Leaf", [-width / 2, 1.1, 0], children=[
             obj("Panel", [width / 2, 0, 0], [mesh("box", [width, 2.2, 0.1], [0.55, 0.35, 0.2, 1])])])]),
        layer=WALL_LAYER)  # shut, a wall to the follow camera


def tina_house():
    # the house lies south of the road: z -30..-16, door at (148, 0, -16) facing the road
    h = small_house("TinaHouse", 140, 156, -30, -16, 148, C["tinaWall"])
    h["children"].append(spot("DropOff", 148, 0, -13))
    # her room content goes on as the girl opens the door and off 5 s after she has left; Tina and the
    # others only swing it
    room = "/World/TinaHouse/Inside"
    h["children"].append(street_door(148, -16, {"type": "InnerDoorOpenInside", "fields": {
        "previousRoomItems": room, "Tags": ["Player"], "SimpleDoorTags": ["AI"]}},
        {"type": "InnerDoorOpenOutside", "fields": {
            "nextRoomItems": room, "Tags": ["Player"], "SimpleDoorTags": ["AI"]}}))
    return h


def mom_place():
    h = small_house("MomPlace", -60, -44, -30, -16, -52, C["momWall"])
    h["children"].append(spot("PickUp", -52, 0, -13))
    room = "/World/MomPlace/Inside"
    h["children"].append(street_door(-52, -16, {"type": "DoorOpenInside", "fields": {
        "RoomItems": room, "Tags": ["Player", "AI"]}},
        {"type": "DoorOpenOutside", "fields": {"RoomItems": room, "Tags": ["Player", "AI"]}}))
    return h


def picnic():
    return obj("Picnic", comps=[marker()], children=[
        decal("Lawn", 30, 50, -50, -30, C["lawn"]),
        prop("Bench", 40, 0, -40, 2.0, 0.5, 0.6, C["bench"]),
        prop("Blanket", 37, 0, -37, 2.0, 0.02, 2.0, [0.9, 0.2, 0.2, 1], obstacle=False),
        tree("Tree0", 45, -45), tree("Tree1", 33, -46),
        spot("BenchSpot", 40, 0, -39.2, 180), spot("Centre", 40, 0, -36),
        # a pinwheel stuck in the lawn, and a balloon tied to the bench that pops when she touches it
        obj("Pinwheel", [34, 1.2, -38], [mesh("box", [0.6, 0.08, 0.02], [0.2, 0.6, 1, 1]),
                                         {"type": "RotateScript", "fields": {"speed": 120}}],
            [obj("Blade", [0, 0, 0], [mesh("box", [0.08, 0.6, 0.02], [1, 0.3, 0.3, 1])])]),
        obj("PinwheelStick", [34, 0.6, -38.02], [mesh("cylinder", [0.03, 1.2, 0.03], C["trunk"])]),
        obj("Balloon", [41.2, 0, -40], [collider([0.8, 2.4, 0.8], trigger=True, center=[0, 1.2, 0]),
                                        {"type": "particle2", "fields": {"p": "/World/Picnic/BalloonPop"}}],
            [obj("Shape", [0, 1.9, 0], [mesh("sphere", [0.45, 0.55, 0.45], [0.95, 0.2, 0.4, 1])]),
             obj("String", [0, 1.0, 0], [mesh("cylinder", [0.01, 1.3, 0.01], [0.9, 0.9, 0.9, 1])])]),
        burst("BalloonPop", 41.2, 1.9, -40, [0.95, 0.2, 0.4, 1])])


def world():
    return obj("World", children=[
        # the ground everybody walks on: one slab from the west road to the east road and the yard
        obj("Ground", [50, -0.1, -10], [mesh("box", [260, 0.2, 116], C["grass"]), collider([260, 0.2, 116]),
                                       nav([260, 0.2, 116], True)]),
        obj("Sun", [0, 50, 0], [{"type": "Light", "fields": {"type": "Directional", "intensity": 1.0,
                                                             "shadows": True}}], rot=[50, -30, 0]),
        {"prefab": "House"}, {"prefab": "Street"}, {"prefab": "School"}, {"prefab": "TinaHouse"},
        {"prefab": "MomPlace"}, {"prefab": "Picnic"}])


# ---------------------------------------------------------------- vehicles
def bike():
    return {
        "name": "Bike", "tag": "PlayerCar",
        "components": [
            collider([1.6, 1.6, 2.6], trigger=True, center=[0, 0.8, 0]),
            # moved by its controller; the body lets trigger volumes notice the bike's colliders
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
            {"type": "BikeController", "fields": {"activeControl": False, "controlsCanvas": None,
                                                  "leftHandTarget": "./Frame/LeftGrip",
                                                  "rightHandTarget": "./Frame/RightGrip",
                                                  "leftFootTarget": "./Frame/LeftPedal",
                                                  "rightFootTarget": "./Frame/RightPedal"}},
            {"type": "TakeLeaveVehicle", "fields": {"vehicleType": "BIKE", "m_Enterance": "./Enterance",
                                                    "m_PassengerSeat": "./Frame/PassengerSeat",
                                                    "Tags": ["Player"]}},
            {"type": "MiniMapMarker", "fields": {"isActive": True}}],
        "children": [
            # child 0: the frame riders and passengers sit on. Its solid body stays on while the bike is
            # ridden (the boarding volume and the rider's own colliders are off then), so pick-up points and
            # story triggers that look for the player's vehicle see the ridden bike.
            dict(obj("Frame", [0, 0, 0], [collider([0.3, 1.0, 1.6], center=[0, 0.6, 0])], children=[
                # the frame takes the colour of the model chosen in the shop
                obj("Body", [0, 0.55, 0], [mesh("box", [0.12, 0.12, 1.2], [0.85, 0.15, 0.2, 1]),
                                           {"type": "Managers::InApp::InAppSinglePlayerController", "fields": {
                                               "firstChoice": [0.85, 0.15, 0.2, 1],
                                               "SecondChoice": [0.15, 0.35, 0.9, 1],
                                               "ThirdChoice": [0.2, 0.6, 0.3, 1]}}]),
                obj("FrontWheel", [0, 0.35, 0.6], [mesh("cylinder", [0.7, 0.06, 0.7], [0.1, 0.1, 0.1, 1])],
                    rot=[0, 0, 90]),
                obj("BackWheel", [0, 0.35, -0.6], [mesh("cylinder", [0.7, 0.06, 0.7], [0.1, 0.1, 0.1, 1])],
                    rot=[0, 0, 90]),
                obj("Saddle", [0, 0.85, -0.2], [mesh("box", [0.2, 0.06, 0.3], [0.1, 0.1, 0.1, 1])]),
                obj("Handlebar", [0, 1.0, 0.5], [mesh("box", [0.6, 0.04, 0.04], [0.6, 0.6, 0.6, 1])]),
                obj("Models", children=[
                    obj("Standard", [0, 0.7, 0.1], [mesh("box", [0.1, 0.3, 0.5], [0.85, 0.15, 0.2, 1])]),
                    obj("Sport", [0, 0.7, 0.1], [mesh("box", [0.14, 0.35, 0.6], [0.15, 0.35, 0.9, 1])],
                        active=False),
                    obj("Classic", [0, 0.7, 0.1], [mesh("box", [0.1, 0.3, 0.5], [0.2, 0.6, 0.3, 1])],
                        active=False)]),
                spot("Seat", 0, 0.25, -0.2), spot("PassengerSeat", 0, 0.3, -0.65),
                spot("LeftGrip", -0.28, 1.0, 0.5), spot("RightGrip", 0.28, 1.0, 0.5),
                spot("LeftPedal", -0.15, 0.3, 0.0), spot("RightPedal", 0.15, 0.3, 0.0)]), tag="PlayerCar"),
            obj("Enterance", [-0.9, 0, 0]),
            obj("Arrow", [0, 2.0, 0], [{"type": "Pointer"},
                                       {"type": "MeshRenderer", "fields": {"shape": "box", "size": [0.1, 0.1, 0.7],
                                                                           "color": [1, 0.85, 0.1, 1],
                                                                           "castShadows": False}}],
                active=False)]}


def car():
    return {
        "name": "Car", "tag": "PlayerCar",
        "components": [
            collider([2.4, 1.6, 4.6], trigger=True, center=[0, 0.8, 0]),
            {"type": "Rigidbody", "fields": {"mass": 1200, "useGravity": True, "isKinematic": False}},
            {"type": "CarController", "fields": {"enabled": False, "rigidbody": "."}},
            {"type": "TakeLeaveVehicle", "fields": {"vehicleType": "CAR", "m_Enterance": "./Enterance",
                                                    "m_PassengerSeat": "./Body/PassengerSeat",
                                                    "Tags": ["Player"]}},
            {"type": "MiniMapMarker", "fields": {"isActive": True}}],
        "children": [
            # the solid body stays on while she drives (the boarding volume is off then): tagged like the car
            # so that pick-up points and story triggers see the driven car
            dict(obj("Body", [0, 0, 0], [collider([1.8, 1.0, 4.0], center=[0, 0.7, 0])], children=[
                obj("Shell", [0, 0.7, 0], [mesh("box", [1.8, 0.8, 4.0], [0.2, 0.45, 0.85, 1])]),
                obj("Cabin", [0, 1.35, -0.3], [mesh("box", [1.6, 0.6, 2.0], [0.7, 0.85, 0.95, 1])]),
                spot("Seat", -0.4, 0.5, 0), spot("PassengerSeat", 0.4, 0.5, 0)]
                + [obj(f"Wheel{i}", [x, 0.35, z], [mesh("cylinder", [0.7, 0.3, 0.7], [0.1, 0.1, 0.1, 1])],
                       rot=[0, 0, 90]) for i, (x, z) in enumerate([(-0.9, 1.3), (0.9, 1.3), (-0.9, -1.3),
                                                                   (0.9, -1.3)])]), tag="PlayerCar"),
            obj("Enterance", [-1.6, 0, 0]),
            # the tailgate: who stands behind the car gets the open and close buttons
            obj("Tailgate", [0, 0, -2.05], [
                {"type": "Animator", "fields": {"controller": "tailgate"}},
                collider([2.4, 2, 1.6], trigger=True, center=[0, 1, -0.9]),
                {"type": "TailOptions", "fields": {"animator": "./Tailgate", "Tags": ["Player"],
                                                   "OpenTailButton": "/Hud/OpenTailButton",
                                                   "CloseTailButton": "/Hud/CloseTailButton",
                                                   "PickUpButton": "/LevelManager/LevelHud/PickUpButton"}}],
                # where one stands at the open tailgate, and the way there round the car's side
                # the gate turns on its top edge (the tailgate animator's clips turn "Gate")
                children=[obj("Gate", [0, 1.3, 0], children=[
                              obj("Panel", [0, -0.35, 0], [mesh("box", [1.7, 0.7, 0.06], [0.15, 0.35, 0.7, 1])])]),
                          spot("TailgateStand", 0, 0, -1.2), spot("TailgateApproach", -2.2, 0, -1.2)]),
            obj("Arrow", [0, 2.6, 0], [{"type": "Pointer"},
                                       {"type": "MeshRenderer", "fields": {"shape": "box", "size": [0.12, 0.12, 0.9],
                                                                           "color": [1, 0.85, 0.1, 1],
                                                                           "castShadows": False}}],
                active=False)]}


def traffic_car():
    return {
        "name": "TrafficCar",
        "components": [
            collider([1.8, 1.5, 4.0], center=[0, 0.75, 0]),
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
            {"type": "TrafficAgent", "fields": {"speed": 7, "turnSpeed": 90, "sensorDistance": 7,
                                                "sensorWidth": 3, "sensorTags": ["Player", "PlayerCar"]}}],
        "children": [
            obj("Shell", [0, 0.65, 0], [mesh("box", [1.8, 0.8, 4.0], [0.8, 0.8, 0.8, 1])]),
            obj("Cabin", [0, 1.3, -0.2], [mesh("box", [1.6, 0.55, 2.0], [0.3, 0.35, 0.4, 1])])]}


def write(directory, name, data, comment):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name + ".json"), "w") as f:
        f.write("// " + comment + "\n// Written by tools/worldgen/worldgen.py; change the layout there.\n")
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write(WORLD_DIR, "World", world(), "The play scene's world: the ground, the sun and the places of the story.")
    write(WORLD_DIR, "House", house(), "The family house: lounge, hall with the stairs, kitchen, lawn, and upstairs "
          "the girl's, Thomas's and the baby's rooms behind walked-through doors.")
    write(WORLD_DIR, "Street", street(), "The road loop with the traffic path, the pavements, the passers-by's "
          "walkways and the pick-up points.")
    write(WORLD_DIR, "School", school(), "The school: parking, hall, classroom, cafeteria, office and yard.")
    write(WORLD_DIR, "TinaHouse", tina_house(), "Tina's house at the east end of the road.")
    write(WORLD_DIR, "MomPlace", mom_place(), "Mom's place at the west end of the road.")
    write(WORLD_DIR, "Picnic", picnic(), "The picnic point south of the road.")
    for t in bike(), car(), traffic_car():
        write(VEHICLE_DIR, t["name"], t, {"Bike": "The story bike the player rides (frame first: riders sit on child 0).",
                                          "Car": "The car the player can drive.",
                                          "TrafficCar": "A car of the traffic loop; it stops before the player."}[t["name"]])


if __name__ == "__main__":
    main()
