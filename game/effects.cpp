#include "game/effects.h"

void GearBeamSetup(Game&) {}
void DamageSmokeSetup(Game&) {}
void ShipExplosionSetup(Game&) {}
void FlareBurstSetup(Game&) {}
void GearBeam(Game&) {}
void DamageSmoke(Game&) {}
bool ShipExplosion(Game&) { return false; }
void DeathCheck(Game&) {}
void FlareBurstPass(Game&) {}
