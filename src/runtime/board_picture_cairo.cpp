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
// No piece reaches further than this from its centre, to the left or the right (the antialiased edge included).
constexpr double PIECE_REACH = 10;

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
    // A position that is no number at all is shown on the first square.
    const double square = std::isnan(position) ? 0.0 : std::clamp(double(position), 0.0, double(squares - 1));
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

namespace {

void paintBackground(cairo_t *cr, uint32_t background)
{
    cairo_set_source_rgb(cr, (background & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                         ((background >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
}

// The rows each kind of piece spans, in the picture's own pixels, and how it is drawn (centred on x).
struct Kind {
    double top, bottom;
    void (*draw)(cairo_t *, double x);
};
const Kind kinds[] = {
    {ITEM_Y - ITEM_HALF, ITEM_Y + ITEM_HALF, drawItem},
    {PLAYER_Y - PLAYER_RADIUS, PLAYER_Y + PLAYER_RADIUS, drawPlayer},
    {ENEMY_Y - ENEMY_HALF, ENEMY_Y + ENEMY_HALF, drawEnemy},
    {COPTER_ROTOR_Y, COPTER_BODY_BOTTOM, drawCopter},
};

// A premultiplied ARGB pixel over an opaque one.
inline uint32_t over(uint32_t source, uint32_t destination)
{
    const uint32_t keep = 255 - (source >> 24);
    if (keep == 255)
        return destination;
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t t = ((destination >> shift) & 0xFF) * keep + 0x80;
        t = (t + (t >> 8)) >> 8;
        result |= std::min<uint32_t>(255, ((source >> shift) & 0xFF) + t) << shift;
    }
    return result;
}

cairo_rectangle_int_t intersection(const cairo_rectangle_int_t &a, const cairo_rectangle_int_t &b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

} // namespace

PictureCanvas::PictureCanvas(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height))
{
    image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    board_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    const double xScale = double(width_) / PICTURE_SIZE, yScale = double(height_) / PICTURE_SIZE;
    for (int k = 0; k < KINDS; ++k) {
        // Wide enough for the piece on either side of its middle, which is in the middle of a column of pixels;
        // its rows with a pixel to spare for the smoothed edges.
        Sprite &sprite = sprites_[k];
        const int half = int(std::ceil(PIECE_REACH * xScale));
        sprite.width = 2 * half + 1;
        sprite.top = std::max(0, int(std::floor((kinds[k].top - 1) * yScale)));
        sprite.height = std::min(height_, int(std::ceil((kinds[k].bottom + 1) * yScale))) - sprite.top;
        sprite.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sprite.width, sprite.height);
        cairo_t *cr = cairo_create(sprite.surface);
        cairo_translate(cr, half + 0.5, -sprite.top);
        cairo_scale(cr, xScale, yScale);
        kinds[k].draw(cr, 0);
        cairo_destroy(cr);
        cairo_surface_flush(sprite.surface);
    }
}

PictureCanvas::~PictureCanvas()
{
    for (Sprite &sprite : sprites_)
        cairo_surface_destroy(sprite.surface);
    cairo_surface_destroy(board_);
    cairo_surface_destroy(image_);
}

void PictureCanvas::makeBoard(int64_t squares, uint32_t background)
{
    cairo_t *cr = cairo_create(board_);
    paintBackground(cr, background);
    if (squares > 0) {
        cairo_scale(cr, double(width_) / PICTURE_SIZE, double(height_) / PICTURE_SIZE);
        drawSquares(cr, squares);
    }
    cairo_destroy(cr);
    cairo_surface_flush(board_);
}

bool PictureCanvas::shownAt(const BoardPicture &picture, int kind, int &left) const
{
    if (picture.squares <= 0)
        return false;
    const bool shown[KINDS] = {picture.itemShown, true, picture.enemyShown, picture.copterShown};
    const float position[KINDS] = {picture.item, picture.player, picture.enemy, picture.copter};
    if (!shown[kind])
        return false;
    const double middle = positionX(picture.squares, position[kind]) * width_ / PICTURE_SIZE;
    left = int(std::floor(middle)) - sprites_[kind].width / 2;   // the middle in the column it falls in
    return true;
}

// The board, then every piece of the picture, into one box of the image.
void PictureCanvas::lay(const cairo_rectangle_int_t &box, const BoardPicture &picture)
{
    const cairo_rectangle_int_t area = intersection(box, {0, 0, width_, height_});
    if (area.width == 0 || area.height == 0)
        return;
    unsigned char *image = cairo_image_surface_get_data(image_);
    const unsigned char *board = cairo_image_surface_get_data(board_);
    const int stride = cairo_image_surface_get_stride(image_);
    for (int y = area.y; y < area.y + area.height; ++y)
        std::copy_n(reinterpret_cast<const uint32_t *>(board + y * stride) + area.x, area.width,
                    reinterpret_cast<uint32_t *>(image + y * stride) + area.x);
    for (int k = 0; k < KINDS; ++k) {
        int left = 0;
        if (!shownAt(picture, k, left))
            continue;
        const Sprite &sprite = sprites_[k];
        const cairo_rectangle_int_t part = intersection(area, {left, sprite.top, sprite.width, sprite.height});
        const unsigned char *pixels = cairo_image_surface_get_data(sprite.surface);
        const int spriteStride = cairo_image_surface_get_stride(sprite.surface);
        for (int y = part.y; y < part.y + part.height; ++y) {
            const uint32_t *from = reinterpret_cast<const uint32_t *>(pixels + (y - sprite.top) * spriteStride);
            uint32_t *to = reinterpret_cast<uint32_t *>(image + y * stride);
            for (int x = part.x; x < part.x + part.width; ++x)
                to[x] = over(from[x - left], to[x]);
        }
    }
}

std::vector<cairo_rectangle_int_t> PictureCanvas::show(const BoardPicture &picture, uint32_t background)
{
    std::vector<cairo_rectangle_int_t> changed;
    for (cairo_surface_t *s : {image_, board_, sprites_[0].surface, sprites_[1].surface, sprites_[2].surface,
                               sprites_[3].surface})
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
            return changed;   // no memory for the picture: the area stays as it is
    if (!holds_ || picture.squares != held_.squares || background != heldBackground_) {
        makeBoard(picture.squares, background);
        changed.push_back({0, 0, width_, height_});
    } else {
        for (int k = 0; k < KINDS; ++k) {
            int was = 0, is = 0;
            const bool wasShown = shownAt(held_, k, was), isShown = shownAt(picture, k, is);
            if (wasShown == isShown && (!isShown || was == is))
                continue;   // not moved by a whole pixel: the image stays as it is
            if (wasShown)
                changed.push_back({was, sprites_[k].top, sprites_[k].width, sprites_[k].height});
            if (isShown)
                changed.push_back({is, sprites_[k].top, sprites_[k].width, sprites_[k].height});
        }
    }
    cairo_surface_flush(image_);
    for (cairo_rectangle_int_t &box : changed) {
        lay(box, picture);
        box = intersection(box, {0, 0, width_, height_});
    }
    cairo_surface_mark_dirty(image_);
    holds_ = true;
    held_ = picture;
    heldBackground_ = background;
    return changed;
}

void drawRenderArea(cairo_t *cr, int width, int height, uint32_t background, const BoardPicture &picture)
{
    if (width <= 0 || height <= 0)
        return;
    PictureCanvas canvas(width, height);
    canvas.show(picture, background);
    cairo_save(cr);
    cairo_set_source_surface(cr, canvas.image(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}
