// Particle effects around the ship, the explosion and the name-entry flares.
#pragma once
#include "game/state.h"

// WorldLoad's set-ups, each drawing its random numbers in its own order.
void GearBeamSetup(Game& game);
void DamageSmokeSetup(Game& game);
void ShipExplosionSetup(Game& game); // a fresh, zeroed explosion table, then its set-up
void FlareBurstSetup(Game& game);

// PlayFrame steps.
void GearBeam(Game& game);
void DamageSmoke(Game& game);
// Runs while exploding is 1; returns true when the explosion is over and the
// frame must leave for GameOver at once.
bool ShipExplosion(Game& game);
void DeathCheck(Game& game);

// The first part of every NameEntry pass: flares, then the game-over picture.
void FlareBurstPass(Game& game);

// The highest smoke particle moved and drawn at this health (0 to 199).
int SmokeLastIndex(int health);
