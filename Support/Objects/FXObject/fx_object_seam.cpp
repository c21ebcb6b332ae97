// Stand-in for effect objects until the effects land: no effect is played.
#include "Support/Objects/FXObject/FXObject.h"

guid fx_object::FireAndForget(const char*, const vector3*, const radian3*, const vector3*) { return 0; }
void fx_object::ReloadAllEffects() {}
