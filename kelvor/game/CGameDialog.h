// The running dialogue: the states, responses and scripts of one dialogue
// resource between a speaker and the creature it talks to. The world screen
// owns the one instance and updates it every tick.
#pragma once

class CGameDialog {
public:
    // Ends the conversation. Nothing runs yet: the conversation itself is
    // still to be built.
    void EndDialog() {}
};
