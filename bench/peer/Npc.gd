# A patrolling NPC: what HumanAIMovement (player_test) or PatrolRoute does with its NavMeshAgent
# and Animator in the game. It walks its two-point route on Godot's navigation paths, speeding
# up and braking at ACCEL up to SPEED, turning at 120 degrees a second, takes the next point
# 2.5 units before it reaches one; with player_test (HumanAIMovement) it also halts and faces the
# player within 2 units and feeds its walk animation with its speed. A door suspends it (suspend) and hands it back (resume).
extends KinematicBody

const SPEED = 2.4
const ACCEL = 8.0
const TURN = deg2rad(120.0)
const TURN_AHEAD = 2.5
const PLAYER_NEAR = 2.0

var route = []
var index = 0
var destination = Vector3()
var path = PoolVector3Array()
var path_i = 0
var speed = 0.0
var nav
var player
var player_test = false
var player_detected = false
var stopped = false
var active = true
var talk_ready = false
var anim
var clips  # shared Animation resources: walk, idle, door
var walked = 0.0  # metres covered on the ground, walking and carried through doors

func _ready():
	add_to_group("AI")
	anim = AnimationPlayer.new()
	var pose = Spatial.new()
	pose.name = "Pose"
	add_child(pose)
	add_child(anim)
	for clip in clips:
		anim.add_animation(clip, clips[clip])
	anim.play("idle")
	destination = route[index]
	index += 1
	go(destination)

func go(to):
	destination = to
	path = nav.get_simple_path(translation, nav.get_closest_point(to), true)
	path_i = 1
	look_at_flat(to)

func remaining():
	if path.size() == 0:
		return INF
	var at = translation
	var total = 0.0
	for i in range(path_i, path.size()):
		total += at.distance_to(path[i])
		at = path[i]
	return total

func next_route_point():
	if index < route.size():
		destination = route[index]
		index += 1
	else:
		destination = route[0]
		index = 1
	go(destination)

func look_at_flat(p):
	var to = Vector3(p.x, translation.y, p.z)
	if to.distance_squared_to(translation) > 1e-6:
		look_at(to, Vector3.UP)
		rotate_object_local(Vector3.UP, PI)  # look_at aims -Z; the characters face +Z

func suspend():
	active = false

func resume(to):
	active = true
	go(to)

func _process(delta):
	if not active:
		return
	if player_test:
		var d = translation.distance_to(player.translation)
		if d < PLAYER_NEAR:
			player_detected = true
			stopped = true
			look_at_flat(player.translation)
		elif player_detected:
			player_detected = false
			stopped = false
	var left = remaining()
	if left <= TURN_AHEAD:
		next_route_point()
		left = remaining()
	# Speed up to SPEED, brake so as to halt at the path's end.
	var cap = 0.0 if stopped else min(SPEED, sqrt(2.0 * ACCEL * max(left, 0.0)))
	speed = move_toward(speed, cap, ACCEL * delta)
	var step = speed * delta
	while step > 0.0 and path_i < path.size():
		var target = path[path_i]
		var to = target - translation
		to.y = 0.0
		var d = to.length()
		if d <= step:
			translation = Vector3(target.x, translation.y, target.z)
			step -= d
			walked += d
			path_i += 1
		else:
			var dir = to / d
			translation += dir * step
			walked += step
			turn_towards(dir, delta)
			step = 0.0
	if player_test:
		# HumanAIMovement feeds the walk blend; PatrolRoute leaves its animator idling.
		var clip = "walk" if speed > 0.1 else "idle"
		if anim.current_animation != clip:
			anim.play(clip, 0.25)
		anim.playback_speed = max(speed / SPEED, 0.1)

func turn_towards(dir, delta):
	var forward = global_transform.basis.z
	var now = atan2(forward.x, forward.z)
	var wanted = atan2(dir.x, dir.z)
	var d = wrapf(wanted - now, -PI, PI)
	rotate_y(clamp(d, -TURN * delta, TURN * delta))
