// runtime/internal/board_picture_cairo.h — how the rendering area is drawn: the board from above in high contrast,
// a pure function of the background colour and the picture, so that it can be drawn into an image and read back
// without a window. The GTK desktop draws its rendering area with it. Private to runtime/.
#pragma once

#include "runtime/window.h"

#include <cairo.h>
#include <cstdint>

// The picture is laid out for a square of PICTURE_SIZE pixels and scaled to the area it is drawn into.
constexpr int PICTURE_SIZE = 160;

// Colours, 0xRRGGBB: bright on the black background and each unlike the others. The pieces differ in shape too
// (player a disc, enemy a square block, item a diamond, copter a downward wedge under its rotor), so they are told
// apart without telling the colours apart.
constexpr uint32_t PICTURE_SQUARES = 0xFFFFFF;
constexpr uint32_t PICTURE_PLAYER = 0xFFFF00;
constexpr uint32_t PICTURE_ENEMY = 0xFF3030;
constexpr uint32_t PICTURE_ITEM = 0x30FF30;
constexpr uint32_t PICTURE_COPTER = 0x00FFFF;

// Where the row of squares is in the PICTURE_SIZE square: the pixel columns of a square's left and right outlines
// (a square's right outline is the next one's left), and the pixel rows of the row's top and bottom outlines. The
// player stands above the row, the item lies in it, the enemy is below it and the copter flies high above.
struct SquareColumns {
    int left, right;
};
SquareColumns pictureSquareColumns(int64_t squares, int64_t square);
constexpr int PICTURE_ROW_TOP = 82, PICTURE_ROW_BOTTOM = 100;

// Draws the whole area, width by height pixels: the background (0x00BBGGRR, as clearRenderArea takes it), then
// the picture if it has a board.
void drawRenderArea(cairo_t *cr, int width, int height, uint32_t background, const BoardPicture &picture);
