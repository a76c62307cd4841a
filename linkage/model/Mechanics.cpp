#include "linkage/model/Mechanics.h"

#include <cmath>

#include "linkage/model/ExactNumber.h"

extended MetresPerUnit(TLengthUnit Unit) {
    switch (Unit) {
        case TLengthUnit::Millimetre:
            return 0.001L;
        case TLengthUnit::Centimetre:
            return 0.01L;
        case TLengthUnit::Metre:
            return 1;
        case TLengthUnit::Inch:
            return 0.0254L;
    }
    return 0.001L;
}

namespace {
// The unit vector from P1 towards P2, or none for ends that coincide.
bool direction(TFloatPoint P1, TFloatPoint P2, TFloatPoint& U) {
    const extended dx = P2.X - P1.X, dy = P2.Y - P1.Y;
    const extended l = std::hypot(dx, dy);
    if (!(l > 0) || !std::isfinite(l)) return false;
    U = {dx / l, dy / l};
    return true;
}
}  // namespace

void TRodMechanics::SetCentre(TFloatPoint C, TFloatPoint P1, TFloatPoint P2) {
    HasCentre = true;
    Centre = C;
    CentreFrom = P1;
    CentreTo = P2;
}

TFloatPoint TRodMechanics::LocalCentre(TFloatPoint P1, TFloatPoint P2) const {
    if (!HasCentre) {
        TFloatPoint u;
        if (!direction(P1, P2, u)) return {};
        return {std::hypot(P2.X - P1.X, P2.Y - P1.Y) / 2, 0};
    }
    TFloatPoint u;
    const TFloatPoint d{Centre.X - CentreFrom.X, Centre.Y - CentreFrom.Y};
    if (!direction(CentreFrom, CentreTo, u)) return d;  // a rod of no length keeps its offset as given
    return {d.X * u.X + d.Y * u.Y, u.X * d.Y - u.Y * d.X};
}

namespace {
// The same value, a NaN the same as any NaN: a rod whose ends are not numbers has not moved either.
bool same(extended A, extended B) { return A == B || (std::isnan(A) && std::isnan(B)); }
bool same(TFloatPoint A, TFloatPoint B) { return same(A.X, B.X) && same(A.Y, B.Y); }
}  // namespace

TFloatPoint TRodMechanics::CentreAt(TFloatPoint P1, TFloatPoint P2) const {
    if (!HasCentre) return {(P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2};
    if (same(P1, CentreFrom) && same(P2, CentreTo)) return Centre;
    const TFloatPoint local = LocalCentre(P1, P2);
    TFloatPoint u, given;
    // A rod of no length, then or now, carries its centre along without turning it.
    if (!direction(CentreFrom, CentreTo, given) || !direction(P1, P2, u)) u = {1, 0};
    const TFloatPoint c{P1.X + local.X * u.X - local.Y * u.Y, P1.Y + local.X * u.Y + local.Y * u.X};
    // Ends gone beyond the numbers leave the centre where it was given, so that it stays a point.
    return std::isfinite(c.X) && std::isfinite(c.Y) ? c : Centre;
}

extended TRodMechanics::InertiaFor(extended LengthMetres) const {
    if (HasInertia) return Inertia;
    return Mass * LengthMetres * LengthMetres / 12;
}

std::string FiniteProblem(extended Value) {
    if (std::isfinite(Value)) return {};
    return "\"" + std::string(std::isnan(Value) ? "nan" : Value > 0 ? "inf" : "-inf") + "\" is not a finite number";
}

std::string MassProblem(extended Mass) {
    if (std::string f = FiniteProblem(Mass); !f.empty()) return f;
    if (Mass < 0) return "a mass of " + ExactText(Mass) + " kg is below 0";
    return {};
}

std::string InertiaProblem(extended Inertia) {
    if (std::string f = FiniteProblem(Inertia); !f.empty()) return f;
    if (Inertia < 0) return "an inertia of " + ExactText(Inertia) + " kg m^2 is below 0";
    return {};
}

std::string ModelUnitProblem(extended ModelUnit) {
    if (std::string f = FiniteProblem(ModelUnit); !f.empty()) return f;
    if (!(ModelUnit > 0)) return "a model unit of " + ExactText(ModelUnit) + " is not above 0";
    return {};
}
