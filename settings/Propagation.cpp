// Setters of the change propagation that the queries rely on.
#include "Data.h"

void CData::SetOptionFlag256(int on) {
    SetPrivFlags456(256, on);
    RefreshDerived();
}

void CData::SetMargin(int margin) {
    int range[2];
    GetMarginRange(range);
    if (margin < range[0]) margin = range[0];
    if (margin > range[1]) margin = range[1];
    SetPriv902(margin);
}

void CData::RefreshDerived() { RecomputeResolution(); }

// A booklet binds on the side the orientation and the paper put it.
void CData::AdjustBindingEdge() {
    if (!IsDuplexWithFlag1()) return;
    bool changed = false;
    if (IsOrientationMatchingPaper()) {
        if (IsBindingEdgeTop()) {
            SetBindingEdgeLeft();
            changed = true;
        }
    } else if (IsBindingEdgeLeft() || IsBindingEdgeRight()) {
        SetBindingEdgeTop();
        changed = true;
    }
    if (!changed) return;
    int range[2];
    GetMarginRange(range);
    SetMargin(range[0]);
}

// These come with the change propagation; until then they change nothing.
void CData::UpdateDuplexDependents() {}
void CData::SetDuplex(short) {}
void CData::SetMultiPage(short) {}
