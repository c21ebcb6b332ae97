// plant (type 7 "Plant"): the editor's placeholder marking a plant. It has
// only the base object's data and draws the green wire outline of its world
// box through its own custom render instance. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class custom_ri;
constexpr u32 PLANT_ATTR = 0x1;

class plant : public object
{
public:
    plant();
    ~plant() override;

    void RenderDebug() override;
    void Render() override;
    void RenderCustom() override;
    void RenderEditorShape() override; // the wire box

    // The twelve edges as corner pairs; corner n takes the maximum on X with bit 2, Y with bit 1, Z with bit 0.
    static const u16 s_EdgeCorners[24];

private:
    custom_ri* m_pRI;
};
