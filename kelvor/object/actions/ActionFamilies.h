// Action bodies that the dispatch runs itself rather than through a member
// of the scriptable object: each takes the acting object and the object the
// dispatch holds for it (null when none), works on the acting object's
// current action and answers the action result. Their sources sit beside
// the members of the same topic.
#pragma once

#include <cstdint>

class CGameAIBase;
class CGameObject;

// Variables.cpp: the arithmetic on script variables (ids 202, 227, 228,
// 231 to 245, 260 and 261) by the current action's id.
int16_t RunVariableArithmetic(CGameAIBase& self, CGameObject* target);

// Orders.cpp: orders handed to another object as messages: attack (270),
// face (271), dialogue (272), travel (294), the protagonist sent to a
// container (304), animation sequence (200), voice (132), the two deaths (68
// with lightning, 131) and cut-scene mode on and off (121, 122).
int16_t OrderTargetToAttack(CGameAIBase& self, CGameObject* target);
int16_t OrderTargetToFace(CGameAIBase& self, CGameObject* target);
int16_t GiveTargetDialog(CGameAIBase& self, CGameObject* target);
int16_t SendTargetTravelling(CGameAIBase& self, CGameObject* target);
int16_t SendProtagonistToContainer(CGameAIBase& self, CGameObject* target);
int16_t SetTargetSequence(CGameAIBase& self, CGameObject* target);
int16_t PlayTargetVoice(CGameAIBase& self, CGameObject* target);
int16_t StrikeTargetDead(CGameAIBase& self, CGameObject* target);
int16_t KillTarget(CGameAIBase& self, CGameObject* target);
int16_t EnterCutSceneMode(CGameAIBase& self, CGameObject* target);
int16_t LeaveCutSceneMode(CGameAIBase& self, CGameObject* target);

// ScriptSlots.cpp: the random wait (219, run on as 63) and the random timer
// (220, run on as 61); each draws its number once and rewrites the action.
int16_t RunRandomWait(CGameAIBase& self, CGameObject* target);
int16_t RunRandomTimer(CGameAIBase& self, CGameObject* target);

// CreatureStats.cpp: hit points (216, 305; 259 also a door's strength), the
// stat change shown over the creature (217), proficiencies (265, 277), the
// script counters (273, 274) and experience for one creature (306).
int16_t RestoreHitPoints(CGameAIBase& self, CGameObject* target);
int16_t RaiseToFullHitPoints(CGameAIBase& self, CGameObject* target);
int16_t ChangeHitPoints(CGameAIBase& self, CGameObject* target);
int16_t ChangeStatWithText(CGameAIBase& self, CGameObject* target);
int16_t ChangeProficiency(CGameAIBase& self, CGameObject* target);
int16_t AddProficiencyPoints(CGameAIBase& self, CGameObject* target);
int16_t SetTargetCounter(CGameAIBase& self, CGameObject* target);
int16_t AddToTargetCounter(CGameAIBase& self, CGameObject* target);
int16_t AwardTargetExperience(CGameAIBase& self, CGameObject* target);
// The sound that ends an experience award (306, and 165 for the party): S1
// becomes "sptr_02" and the acting object's PlaySoundHere plays it; answers
// what that body answers.
int16_t PlayExperienceSound(CGameAIBase& self);

// Identity.cpp: faction and team of any object (268, 269), deactivation and
// activation (125, 126).
int16_t ChangeTargetFaction(CGameAIBase& self, CGameObject* target);
int16_t ChangeTargetTeam(CGameAIBase& self, CGameObject* target);
int16_t DeactivateTarget(CGameAIBase& self, CGameObject* target);
int16_t ActivateTarget(CGameAIBase& self, CGameObject* target);

// Story.cpp: the story and maze bodies the dispatch runs itself (ids 283 to
// 285, 288, 289, 309 and 311) by the current action's id.
int16_t RunStoryAction(CGameAIBase& self, CGameObject* target);

// World.cpp: the actions on the world, the party and the area objects'
// state (ids 8, 64 to 67, 136, 162 to 164, 173, 185, 186, 204, 205, 247,
// 267, 276, 278, 279, 290, 296 to 302 and 312) by the current action's id.
int16_t RunWorldAction(CGameAIBase& self, CGameObject* target);

// Dispatch.cpp: whether an id (0..312) reaches a body of the dispatch table
// rather than its error path; for the tests and the benchmark.
bool HasActionBody(int16_t id);
