#pragma once

// Easing curves on 0..1, equal to the Qt Quick easing types named beside
// them, so a curve computed in C++ and an animation in a view agree.

namespace ombla {

double easeOutCubic(double t); // Easing.OutCubic
double easeOutBack(double t);  // Easing.OutBack (overshoot 1.70158)
double elasticOut(double t);   // Easing.OutElastic, amplitude 1, period 0.4
double easeInCubic(double t);  // Easing.InCubic

} // namespace ombla
