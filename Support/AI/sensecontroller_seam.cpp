// Stand-in for the senses until they land: nothing is seen, heard or smelt;
// the best-guess position is only stored.
#include "Support/AI/SenseController.h"

// Stores a best-guess position and the time since something was sensed, and answers that nothing
// is heard. That time starts at 10 and returns to 10 on Reset; the logic step does not advance it.
// The stored position survives both Reset and ClearBestGuess.
SenseController::SenseController(guid Owner)
    : m_Owner(Owner), m_SensedGuid(0), m_BestGuessGuid(0), m_BestGuessPosition(0.0f, 0.0f, 0.0f),
      m_TimeSinceSensed(10.0f)
{
}

SenseController::~SenseController() {}
void SenseController::ReadSettings(bin_in&) {}
void SenseController::EnumerateProperties(prop_enum&) {}
qbool SenseController::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool SenseController::GetProperty(prop_query*, const char*) { return FALSE; }
void SenseController::OnAdvanceLogic(f32) {}
void SenseController::Reset() { m_TimeSinceSensed = 10.0f; }
void SenseController::ClearBestGuess() {}

void SenseController::SetBestGuessPosition(const vector3& Position, s32 bResetTime)
{
    m_BestGuessPosition = Position;
    // With bResetTime zero the position moves but keeps its old age.
    if (bResetTime)
        m_TimeSinceSensed = 0.0f;
}

qbool SenseController::IsWithinHearing(const vector3&) { return FALSE; }
void SenseController::OnNoise(guid, const vector3&, f32) {}
