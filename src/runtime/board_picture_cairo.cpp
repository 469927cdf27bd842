// The rendering area's picture: the board from above, drawn with cairo in high contrast.
#include "runtime/internal/board_picture_cairo.h"

#include <algorithm>
#include <cmath>

namespace {

// The row of squares runs between these columns, leaving room at either end for a piece on an end square (no
// piece is more than 16 pixels wide).
constexpr int ROW_LEFT = 8, ROW_RIGHT = PICTURE_SIZE - 8;
// Outlines closer together than this many pixels would melt into one white bar: then only every 5th, 10th, 50th
// ... square's outline is drawn (the row's two ends always are). Up to 72 squares, every one has its outline.
constexpr int MIN_OUTLINE_GAP = 2;
// The pieces' centres (rows) and sizes, in pixels.
constexpr double PLAYER_Y = 66, PLAYER_RADIUS = 8;
constexpr double ITEM_Y = (PICTURE_ROW_TOP + PICTURE_ROW_BOTTOM + 1) / 2.0, ITEM_HALF = 7;
constexpr double ENEMY_Y = 117, ENEMY_HALF = 8;
constexpr double COPTER_ROTOR_Y = 22, COPTER_ROTOR_HALF = 8, COPTER_BODY_TOP = 28, COPTER_BODY_HALF = 6,
                 COPTER_BODY_BOTTOM = 46;

void setColour(cairo_t *cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

int outlineColumn(int64_t squares, int64_t boundary)
{
    return ROW_LEFT + int(std::lround(double(boundary) * (ROW_RIGHT - ROW_LEFT) / double(squares)));
}

// The centre of a position on the board; one off the board is shown on the nearer end square.
double positionX(int64_t squares, float position)
{
    const double square = std::clamp(double(position), 0.0, double(squares - 1));
    return ROW_LEFT + (square + 0.5) * (ROW_RIGHT - ROW_LEFT) / double(squares);
}

void drawSquares(cairo_t *cr, int64_t squares)
{
    setColour(cr, PICTURE_SQUARES);
    const double gap = double(ROW_RIGHT - ROW_LEFT) / double(squares);
    int64_t every = 1;   // 1, 5, 10, 50, 100 ...
    for (bool five = true; gap * double(every) < MIN_OUTLINE_GAP; five = !five)
        every *= five ? 5 : 2;
    const int height = PICTURE_ROW_BOTTOM - PICTURE_ROW_TOP + 1;
    for (int64_t b = 0; b < squares; b += every) {
        const int column = outlineColumn(squares, b);
        if (b == 0 || column <= ROW_RIGHT - MIN_OUTLINE_GAP)   // not against the right end's outline
            cairo_rectangle(cr, column, PICTURE_ROW_TOP, 1, height);
    }
    cairo_rectangle(cr, ROW_RIGHT, PICTURE_ROW_TOP, 1, height);
    cairo_rectangle(cr, ROW_LEFT, PICTURE_ROW_TOP, ROW_RIGHT - ROW_LEFT + 1, 1);
    cairo_rectangle(cr, ROW_LEFT, PICTURE_ROW_BOTTOM, ROW_RIGHT - ROW_LEFT + 1, 1);
    cairo_fill(cr);
}

void drawPlayer(cairo_t *cr, double x)
{
    setColour(cr, PICTURE_PLAYER);
    cairo_arc(cr, x, PLAYER_Y, PLAYER_RADIUS, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawEnemy(cairo_t *cr, double x)
{
    setColour(cr, PICTURE_ENEMY);
    cairo_rectangle(cr, x - ENEMY_HALF, ENEMY_Y - ENEMY_HALF, 2 * ENEMY_HALF, 2 * ENEMY_HALF);
    cairo_fill(cr);
}

void drawItem(cairo_t *cr, double x)
{
    setColour(cr, PICTURE_ITEM);
    cairo_move_to(cr, x, ITEM_Y - ITEM_HALF);
    cairo_line_to(cr, x + ITEM_HALF, ITEM_Y);
    cairo_line_to(cr, x, ITEM_Y + ITEM_HALF);
    cairo_line_to(cr, x - ITEM_HALF, ITEM_Y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A wedge pointing down at the board under a rotor bar.
void drawCopter(cairo_t *cr, double x)
{
    setColour(cr, PICTURE_COPTER);
    cairo_rectangle(cr, x - COPTER_ROTOR_HALF, COPTER_ROTOR_Y, 2 * COPTER_ROTOR_HALF, 3);
    cairo_rectangle(cr, x - 1, COPTER_ROTOR_Y + 3, 2, COPTER_BODY_TOP - COPTER_ROTOR_Y - 3);
    cairo_fill(cr);
    cairo_move_to(cr, x - COPTER_BODY_HALF, COPTER_BODY_TOP);
    cairo_line_to(cr, x + COPTER_BODY_HALF, COPTER_BODY_TOP);
    cairo_line_to(cr, x, COPTER_BODY_BOTTOM);
    cairo_close_path(cr);
    cairo_fill(cr);
}

} // namespace

SquareColumns pictureSquareColumns(int64_t squares, int64_t square)
{
    return {outlineColumn(squares, square), outlineColumn(squares, square + 1)};
}

void drawRenderArea(cairo_t *cr, int width, int height, uint32_t background, const BoardPicture &picture)
{
    cairo_save(cr);
    cairo_set_source_rgb(cr, (background & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                         ((background >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
    if (picture.squares > 0 && width > 0 && height > 0) {
        cairo_scale(cr, double(width) / PICTURE_SIZE, double(height) / PICTURE_SIZE);
        const int64_t n = picture.squares;
        drawSquares(cr, n);
        if (picture.itemShown)
            drawItem(cr, positionX(n, picture.item));
        drawPlayer(cr, positionX(n, picture.player));
        if (picture.enemyShown)
            drawEnemy(cr, positionX(n, picture.enemy));
        if (picture.copterShown)
            drawCopter(cr, positionX(n, picture.copter));
    }
    cairo_restore(cr);
}
