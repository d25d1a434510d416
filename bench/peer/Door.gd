# The door prefab's work (content/prefabs/doors/Door.json with DoorManager) for an NPC: a solid
# leaf on a hinge, a volume in front ("GoOutSide") and one behind ("GoInSide"). An NPC entering
# either one opens the door to that side, loses its navigation, turns to the far point and is
# carried through at the walk-through clip's 1 m/s for as long as the clip it was playing lasts
# (the game reads the length of the state being left), then pulled onto the point at 2 m/s for
# that length x 2 / 1.1; SHUT s later the door closes, the volumes are armed again and the NPC
# walks on to its old destination.
extends Spatial

const SHUT = 0.5

var clips
var anim
var hinge
var go_in
var go_out
var move_in = Vector3(0, 0, 2.5)
var move_out = Vector3(0, 0, -2.5)
var visitor = null
var target = Vector3()
var from_inside = false
var phase = ""
var t = 0.0
var walk = 0.0
var pull = 0.0
var passages = 0

func _ready():
	add_to_group("doors")
	# The hinge at the doorway's left edge (as the prefab's "Leaf"), the leaf's body hanging from it.
	hinge = Spatial.new()
	hinge.name = "Hinge"
	hinge.translation = Vector3(-0.6, 1, 0)
	add_child(hinge)
	var leaf = StaticBody.new()
	leaf.translation = Vector3(0.6, 0, 0)
	var cs = CollisionShape.new()
	var shape = BoxShape.new()
	shape.extents = Vector3(0.6, 1, 0.05)
	cs.shape = shape
	leaf.add_child(cs)
	hinge.add_child(leaf)
	anim = AnimationPlayer.new()
	add_child(anim)
	for clip in clips:
		anim.add_animation(clip, clips[clip])
	go_in = volume(Vector3(0, 1, 1), "_on_inside")
	go_out = volume(Vector3(0, 1, -1), "_on_outside")

func volume(at, handler):
	var area = Area.new()
	area.translation = at
	var cs = CollisionShape.new()
	var shape = BoxShape.new()
	shape.extents = Vector3(0.8, 1, 0.5)
	cs.shape = shape
	area.add_child(cs)
	area.connect("body_entered", self, handler)
	area.connect("area_entered", self, "_on_area")  # talk volumes pass by: nobody to serve
	add_child(area)
	return area

func _on_area(_area):
	pass

func _on_inside(body):
	serve(body, true)

func _on_outside(body):
	serve(body, false)

func serve(body, inside):
	if visitor != null or not body.is_in_group("AI"):
		return
	visitor = body
	from_inside = inside
	go_in.set_deferred("monitoring", false)
	go_out.set_deferred("monitoring", false)
	# Away from the visitor, as the door controller's OpenOutward / OpenInward
	anim.play("open_out" if inside else "open_in")
	body.suspend()
	target = to_global(move_out if inside else move_in)
	body.look_at_flat(target)
	walk = body.anim.current_animation_length
	pull = walk * 2.0 / 1.1
	passages += 1
	body.anim.play("door")
	phase = "walk"
	t = 0.0

func _process(delta):
	if visitor == null:
		return
	t += delta
	if phase == "walk":
		visitor.translation += visitor.global_transform.basis.z * 1.0 * delta
		visitor.walked += 1.0 * delta
		if t >= walk:
			phase = "pull"
			t = 0.0
	elif phase == "pull":
		var to = target - visitor.translation
		var step = 2.0 * delta
		var d = to.length()
		visitor.translation = target if d <= step else visitor.translation + to.normalized() * step
		visitor.walked += min(d, step)
		if t >= pull:
			phase = "shut"
			t = 0.0
	elif phase == "shut" and t >= SHUT:
		if from_inside:
			visitor.walked += Vector2(target.x - visitor.translation.x, target.z - visitor.translation.z).length()
			visitor.translation = target
		anim.play("close_out" if from_inside else "close_in")
		go_in.monitoring = true
		go_out.monitoring = true
		var v = visitor
		visitor = null
		phase = ""
		v.anim.play("idle")
		v.resume(v.destination)
