# Builds the scaling scene of bench/support/ScalingScene.h in Godot and times it: npcs=N patrolling
# NPCs, each in its own 16 x 16 m cell with a talk volume and a door of its own. After WARMUP frames
# FRAMES frames are timed (each from one idle step to the next: physics, scripts, navigation and
# animation together, nothing drawn) and the figures printed as "PEER key=value" lines, with the door
# passages begun and the metres the NPCs covered in those frames.
extends Node

const NpcScript = preload("res://Npc.gd")
const DoorScript = preload("res://Door.gd")
const TalkVolumeScript = preload("res://TalkVolume.gd")

const CELL = 16.0
const ROUTE_HALF = 7.0
const START_Z = -3.0
const WARMUP = 120
const FRAMES = 600

var npcs = 100
var frame = 0
var last_usec = 0
var samples = []
var nav
var player
var clips = {}
var door_clips = {}

func _ready():
	for a in OS.get_cmdline_args():
		if a.begins_with("npcs="):
			npcs = int(a.substr(5, a.length() - 5))
	var t0 = OS.get_ticks_usec()
	build()
	print("PEER build_ms=%.3f" % ((OS.get_ticks_usec() - t0) / 1000.0))

func columns(n):
	return int(max(1, ceil(sqrt(n))))

# One walkable floor: a polygon per cell on a shared vertex grid, as a baked navmesh would give.
func build_navmesh(cols, rows):
	nav = Navigation.new()
	add_child(nav)
	var mesh = NavigationMesh.new()
	var verts = PoolVector3Array()
	for r in range(rows + 1):
		for c in range(cols + 1):
			verts.append(Vector3(c * CELL - CELL / 2, 0, r * CELL - CELL / 2))
	mesh.set_vertices(verts)
	for r in range(rows):
		for c in range(cols):
			var a = r * (cols + 1) + c
			mesh.add_polygon(PoolIntArray([a, a + 1, a + cols + 2, a + cols + 1]))
	var inst = NavigationMeshInstance.new()
	inst.navmesh = mesh
	nav.add_child(inst)

func build():
	var cols = columns(npcs)
	var rows = int((npcs + cols - 1) / cols)
	build_navmesh(cols, rows)
	clips = {"walk": swing("Pose:rotation_degrees", 1.2, true, 20.0), "idle": swing("Pose:rotation_degrees", 2.0, true, 2.0),
			"door": swing("Pose:rotation_degrees", 2.0, false, 20.0)}
	# Inside is +Z; the leaf turns to +Z (-90 degrees) for a visitor from outside and back from there.
	door_clips = {"open_in": hinge(0.0, -90.0), "open_out": hinge(0.0, 90.0), "close_in": hinge(-90.0, 0.0),
			"close_out": hinge(90.0, 0.0)}
	player = KinematicBody.new()
	player.name = "Player"
	player.translation = Vector3(-20, 0, -20)
	player.add_child(capsule())
	add_child(player)
	for i in range(npcs):
		var x = (i % cols) * CELL
		var z = int(i / cols) * CELL
		var door = DoorScript.new()
		door.name = "Door%d" % i
		door.translation = Vector3(x, 0, z)
		door.clips = door_clips
		add_child(door)
		var npc = NpcScript.new()
		npc.name = "Npc%d" % i
		npc.translation = Vector3(x, 0, z + START_Z)
		npc.route = [Vector3(x, 0, z + ROUTE_HALF), Vector3(x, 0, z - ROUTE_HALF)]
		npc.player_test = i % 2 == 0  # HumanAIMovement's; the odd ones are PatrolRoute walkers
		npc.nav = nav
		npc.clips = clips
		npc.player = player
		npc.add_child(capsule())
		var talk = TalkVolumeScript.new()
		talk.translation = Vector3(0, 1, 1.5)
		talk.player = player
		talk.add_child(box(Vector3(1, 1, 1.5)))
		npc.add_child(talk)
		add_child(npc)

# A body pose that sways about Y: the characters' walking (1.2 s, as the character controller's Walk, whose
# length the door reads for the walk through), idling and door clips.
static func swing(track_path, length, loop, degrees):
	var a = Animation.new()
	a.length = length
	a.loop = loop
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, track_path)
	a.track_insert_key(t, 0.0, Vector3(0, -degrees, 0))
	a.track_insert_key(t, length / 2, Vector3(0, degrees, 0))
	a.track_insert_key(t, length, Vector3(0, -degrees, 0))
	return a

# The door leaf turning on its hinge over 1 s, as the door controller's clips do.
static func hinge(from, to):
	var a = Animation.new()
	a.length = 1.0
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, "Hinge:rotation_degrees")
	a.track_insert_key(t, 0.0, Vector3(0, from, 0))
	a.track_insert_key(t, 1.0, Vector3(0, to, 0))
	return a

static func capsule():
	var cs = CollisionShape.new()
	var shape = CapsuleShape.new()
	shape.radius = 0.3
	shape.height = 1.2  # the cylinder part: 1.8 tall in all
	cs.shape = shape
	cs.rotation_degrees = Vector3(90, 0, 0)
	cs.translation = Vector3(0, 0.9, 0)
	return cs

static func box(extents):
	var cs = CollisionShape.new()
	var shape = BoxShape.new()
	shape.extents = extents
	cs.shape = shape
	return cs

func _process(_delta):
	frame += 1
	var now = OS.get_ticks_usec()
	if frame == WARMUP + 1:
		start_counts()
	if frame > WARMUP + 1:
		samples.append(now - last_usec)
	last_usec = now
	if samples.size() == FRAMES:
		report()
		get_tree().quit()

# What the timed frames did starts from here: passages begun and metres walked before it do not count.
var passages_at_start = 0
var walked_at_start = 0.0

func start_counts():
	for d in get_tree().get_nodes_in_group("doors"):
		passages_at_start += d.passages
	for n in get_tree().get_nodes_in_group("AI"):
		walked_at_start += n.walked

func report():
	var sorted = samples.duplicate()
	sorted.sort()
	var total = 0
	for s in samples:
		total += s
	var mean_ms = total / 1000.0 / samples.size()
	var busy = 0
	var passages = 0
	for d in get_tree().get_nodes_in_group("doors"):
		busy += 1 if d.visitor != null else 0
		passages += d.passages
	var walking = 0
	var walked = 0.0
	for n in get_tree().get_nodes_in_group("AI"):
		walking += 1 if n.active else 0
		walked += n.walked
	print("PEER npcs=%d" % npcs)
	# Debian's godot3-server is built with its debug checks (OS.is_debug_build() says so): our side is a release build.
	print("PEER debug_build=%s" % ("yes" if OS.is_debug_build() else "no"))
	print("PEER frames=%d" % samples.size())
	print("PEER doors_busy=%d walking=%d" % [busy, walking])
	print("PEER door_passages=%d" % (passages - passages_at_start))
	print("PEER metres_walked=%.1f" % (walked - walked_at_start))
	print("PEER frame_p50_ms=%.4f" % (sorted[int(samples.size() * 0.5) - 1] / 1000.0))
	print("PEER frame_p99_ms=%.4f" % (sorted[int(ceil(samples.size() * 0.99)) - 1] / 1000.0))
	print("PEER frame_mean_ms=%.4f" % mean_ms)
	print("PEER per_npc_us=%.4f" % (mean_ms * 1000.0 / npcs))
