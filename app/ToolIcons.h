// The toolbar's icons: the desktop's icon theme's where it has one that fits, else small drawings of ours.
#pragma once

#include <QIcon>

/// The tools and commands that have an icon, in the toolbar's order.
enum class TToolIcon {
    Select,
    FixedJoint,
    MovingJoint,
    Rod,
    Crank,
    Slider,
    Point,
    Delete,
    Run,
    Stop,
    StepBack,
    StepForward,
    Fit
};

/// The icon of Which: the theme's icon of that kind when the desktop has one, else ours, drawn from its SVG.
QIcon ToolIcon(TToolIcon Which);
