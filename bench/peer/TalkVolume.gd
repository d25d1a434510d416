# An NPC's talk volume (AIDialog): the player stepping in arms a roadside talk, stepping out ends it.
extends Area

var player

func _ready():
	connect("body_entered", self, "_on_enter")
	connect("body_exited", self, "_on_exit")
	connect("area_entered", self, "_on_area")

func _on_enter(body):
	if body == player:
		get_parent().talk_ready = true

func _on_exit(body):
	if body == player:
		get_parent().talk_ready = false

func _on_area(_area):
	pass
