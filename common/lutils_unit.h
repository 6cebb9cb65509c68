// Small stateless routines: pointer position, Max, Min, rectangle outline.
#pragma once

#include <cstdint>

#include "desktop/forms.h"
#include "desktop/types.h"

TPoint PositionSouris();
std::int32_t Max(std::int32_t A, std::int32_t B);
std::int32_t Min(std::int32_t A, std::int32_t B);
// Outline of the rectangle with inclusive corners; pixels outside ABmp are skipped.
void DrawRectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor Color,
                   TBitmap& ABmp);
