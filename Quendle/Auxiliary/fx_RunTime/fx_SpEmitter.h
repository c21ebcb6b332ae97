// The sprite emitter: a ring of particle slots emitted on an even schedule,
// moved in closed form, coloured and sized by keys over their life.
#pragma once

#include "fx_Instance.h"

struct fx_particle
{
    f32 EmitTime;
    s32 bAlive;
    f32 Age;
    vector3 Start;
    vector3 Velocity;
    f32 InitialAngle;
    f32 Size;
    f32 Angle;
    vector3 Position;
    qcolor Color;
    f32 Spin;
};

class fx_spemitter : public fx_element
{
public:
    void Init(const fx_record& Record, f32* pValues) override;
    void AdvanceLogic(fx_instance& Instance, f32 DeltaTime) override;
    void Render(fx_instance& Instance) override;
    bool IsFinished(fx_instance& Instance) override;
    void Reset() override;
    // Emits particles; derived emitter types replace it.
    virtual void EmissionLogic(fx_instance& Instance, f32 DeltaTime);
    // Moves, ages, colours and sizes the particles; boxes them.
    virtual void ParticleLogic(fx_instance& Instance, f32 DeltaTime);
    // Active count and spacing from the particle density.
    virtual void ApplyDensity();

    s32 SlotCount() const { return m_Record.S(34); }
    s32 LiveCount() const { return m_LiveCount; }
    s32 ActiveCount() const { return m_ActiveCount; }
    const fx_particle& Particle(s32 i) const { return m_pParticles[i]; }
    bool IsEmitting() const { return m_bEmitting; }

    // Bytes for a record (0 refuses it); shared by derived emitter types.
    static size_t SizeOf(const fx_record& Record, s32 ValueCount);
    // Builds a plain emitter in the memory given.
    static fx_element* Make(void* pMemory);
    // Forgets the density last applied (tests).
    static void ForgetDensity();

protected:
    f32 m_Clock = 0;
    f32 m_CycleLength = 0;
    f32 m_Spacing = 0;
    bool m_bEmitting = false;
    bool m_bPrevValid = false;
    matrix4 m_PrevL2W;
    s32 m_LiveCount = 0;
    s32 m_NextSlot = 0;
    s32 m_ActiveCount = 0;
    fx_particle* m_pParticles = nullptr;
};
