// The running dialogue: the states, responses and scripts of one dialogue
// resource between a speaker and the creature it talks to. The world screen
// owns the one instance and updates it every tick; its members and
// operations come with the dialogue's own code.
#pragma once

class CGameDialog {};
