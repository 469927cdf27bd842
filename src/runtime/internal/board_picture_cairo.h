// runtime/internal/board_picture_cairo.h — how the rendering area is drawn: the board from above in high contrast,
// a pure function of the background colour and the picture, so that it can be drawn into an image and read back
// without a window. The GTK desktop draws its rendering area with it. Private to runtime/.
#pragma once

#include "runtime/window.h"

#include <cairo.h>
#include <cstdint>
#include <vector>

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

// The picture kept in an image of width by height pixels and changed piece by piece, as the window shows it. The
// board (the background and the squares) is drawn once and kept, and each piece once as a small image of its own;
// a new picture is made by laying the board and the pieces into only the boxes that changed (where a piece was and
// where it is). The image is then the same as one drawn afresh. Drawing with cairo costs the game's thread more
// than a tenth of a millisecond each time (most of it in getting going), copying a few boxes a few microseconds.
class PictureCanvas {
public:
    PictureCanvas(int width, int height);
    ~PictureCanvas();
    PictureCanvas(const PictureCanvas &) = delete;
    PictureCanvas &operator=(const PictureCanvas &) = delete;

    // Makes the image show the picture on the background (0x00BBGGRR); the boxes of the image that changed.
    std::vector<cairo_rectangle_int_t> show(const BoardPicture &picture, uint32_t background);
    cairo_surface_t *image() const { return image_; }   // RGB24, width by height
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static constexpr int KINDS = 4;   // the pieces, in the order they are laid: item, player, enemy, copter
    struct Sprite {
        cairo_surface_t *surface = nullptr;   // ARGB32, premultiplied
        int width = 0, height = 0, top = 0;   // its size, and the row of the image its top is on
    };
    void makeBoard(int64_t squares, uint32_t background);
    bool shownAt(const BoardPicture &picture, int kind, int &left) const;   // where the sprite's left edge is
    void lay(const cairo_rectangle_int_t &box, const BoardPicture &picture);

    int width_, height_;
    cairo_surface_t *image_ = nullptr, *board_ = nullptr;
    Sprite sprites_[KINDS];
    bool holds_ = false;   // the image holds a picture: held_ on heldBackground_
    BoardPicture held_;
    uint32_t heldBackground_ = 0;
};
