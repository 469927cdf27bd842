// The picture of the board in the game's area, for a sighted companion: drawn into an image with the same function
// the GTK window draws with and read back pixel by pixel (where each piece is, whether it is there at all, the
// squares), and what the game's frame hands over to the window layer.
#include "brix/game.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "runtime/internal/board_picture_cairo.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A drawn area, one 0xRRGGBB value per pixel.
struct Image {
    int size = PICTURE_SIZE;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y * size + x)]; }
};

Image draw(const BoardPicture &picture, uint32_t background = 0)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PICTURE_SIZE, PICTURE_SIZE);
    cairo_t *cr = cairo_create(surface);
    drawRenderArea(cr, PICTURE_SIZE, PICTURE_SIZE, background, picture);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Image image;
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < PICTURE_SIZE; ++y)
        for (int x = 0; x < PICTURE_SIZE; ++x)
            image.pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFF);
    cairo_surface_destroy(surface);
    return image;
}

// The pixels of one colour: how many, and their middle.
struct Patch {
    int count = 0;
    double x = 0, y = 0;
};

Patch find(const Image &image, uint32_t colour)
{
    Patch p;
    for (int y = 0; y < image.size; ++y)
        for (int x = 0; x < image.size; ++x)
            if (image.at(x, y) == colour) {
                ++p.count;
                p.x += x + 0.5;
                p.y += y + 0.5;
            }
    if (p.count > 0) {
        p.x /= p.count;
        p.y /= p.count;
    }
    return p;
}

constexpr int64_t ABSENT = -1;

struct PieceCase {
    const char *name;
    BoardPicture picture;
    int64_t player, enemy, item, copter;   // the square each is seen on, or ABSENT
};

BoardPicture board(int64_t squares, float player)
{
    BoardPicture p;
    p.squares = squares;
    p.player = player;
    return p;
}
BoardPicture withEnemy(BoardPicture p, float x)
{
    p.enemyShown = true;
    p.enemy = x;
    return p;
}
BoardPicture withItem(BoardPicture p, float x)
{
    p.itemShown = true;
    p.item = x;
    return p;
}
BoardPicture withCopter(BoardPicture p, float x)
{
    p.copterShown = true;
    p.copter = x;
    return p;
}
// Positions held while the piece is away (dead, taken, grounded): nothing of them may show.
BoardPicture awayAt(BoardPicture p, float enemy, float item, float copter)
{
    p.enemy = enemy;
    p.item = item;
    p.copter = copter;
    return p;
}

const PieceCase pieceCases[] = {
    {"game_start_player_alone", board(41, 0), 0, ABSENT, ABSENT, ABSENT},
    {"all_four_apart", withCopter(withItem(withEnemy(board(41, 10), 30), 20), 5), 10, 30, 20, 5},
    {"enemy_on_the_next_square_copter_over_it", withCopter(withEnemy(board(41, 20), 21), 21), 20, 21, ABSENT, 21},
    {"everyone_on_one_square", withCopter(withItem(withEnemy(board(41, 7), 7), 7), 7), 7, 7, 7, 7},
    {"right_end", withItem(withEnemy(board(41, 40), 40), 39), 40, 40, 39, ABSENT},
    {"enemy_pushed_off_the_right_end_copter_after_it", withCopter(withEnemy(board(41, 38), 43), 42), 38, 40,
     ABSENT, 40},
    {"enemy_pushed_off_the_left_end", withEnemy(board(41, 3), -3), 3, 0, ABSENT, ABSENT},
    {"enemy_dead_item_taken_copter_grounded", awayAt(board(41, 12), 14, 16, 18), 12, ABSENT, ABSENT, ABSENT},
    {"bought_board_of_51", withItem(withEnemy(board(51, 50), 25), 49), 50, 25, 49, ABSENT},
    {"board_of_201", withCopter(withEnemy(board(201, 0), 200), 101), 0, 200, ABSENT, 101},
    {"board_of_5", withCopter(withItem(withEnemy(board(5, 1), 3), 4), 2), 1, 3, 4, 2},
    {"copter_position_no_number", withCopter(board(41, 10), std::nanf("")), 10, ABSENT, ABSENT, 0},
};

class PiecesTest : public ::testing::TestWithParam<PieceCase> {};

// Each piece in its own colour, its middle on its square; the copter above the row, the player above it too, the
// item in it and the enemy below it, so that none hides another on a shared square.
TEST_P(PiecesTest, EachPieceIsOnItsSquareOrNowhere)
{
    const PieceCase &c = GetParam();
    const Image image = draw(c.picture);
    struct Expected {
        const char *who;
        uint32_t colour;
        int64_t square;
        int top, bottom;   // the rows its middle is within
    };
    const Expected pieces[] = {
        {"player", PICTURE_PLAYER, c.player, 0, PICTURE_ROW_TOP},
        {"enemy", PICTURE_ENEMY, c.enemy, PICTURE_ROW_BOTTOM + 1, PICTURE_SIZE},
        {"item", PICTURE_ITEM, c.item, PICTURE_ROW_TOP, PICTURE_ROW_BOTTOM + 1},
        {"copter", PICTURE_COPTER, c.copter, 0, PICTURE_ROW_TOP},
    };
    for (const Expected &e : pieces) {
        const Patch p = find(image, e.colour);
        if (e.square == ABSENT) {
            EXPECT_EQ(p.count, 0) << e.who << " is drawn but should not be";
            continue;
        }
        ASSERT_GT(p.count, 20) << e.who << " is missing";
        const SquareColumns columns = pictureSquareColumns(c.picture.squares, e.square);
        EXPECT_GT(p.x, columns.left) << e.who << " left of square " << e.square;
        EXPECT_LT(p.x, columns.right + 1) << e.who << " right of square " << e.square;
        EXPECT_GT(p.y, e.top) << e.who;
        EXPECT_LT(p.y, e.bottom) << e.who;
    }
    if (c.copter != ABSENT) {
        EXPECT_LT(find(image, PICTURE_COPTER).y, find(image, PICTURE_PLAYER).y) << "the copter flies above";
    }
}

INSTANTIATE_TEST_SUITE_P(Board, PiecesTest, ::testing::ValuesIn(pieceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A player who cannot tell the colours apart still tells the pieces apart: their outlines differ. Compared on
// their own, each laid over the other by its middle, two pieces differ in many pixels.
TEST(BoardPictureTest, PiecesDifferInShapeNotOnlyInColour)
{
    const Image image = draw(withCopter(withItem(withEnemy(board(41, 5), 35), 20), 28));
    const uint32_t colours[] = {PICTURE_PLAYER, PICTURE_ENEMY, PICTURE_ITEM, PICTURE_COPTER};
    constexpr int half = 16;
    std::vector<std::vector<bool>> shapes;
    for (uint32_t colour : colours) {
        const Patch p = find(image, colour);
        std::vector<bool> shape;
        for (int dy = -half; dy < half; ++dy)
            for (int dx = -half; dx < half; ++dx) {
                const int x = int(p.x) + dx, y = int(p.y) + dy;
                shape.push_back(x >= 0 && y >= 0 && x < image.size && y < image.size && image.at(x, y) == colour);
            }
        shapes.push_back(shape);
    }
    for (size_t a = 0; a < shapes.size(); ++a)
        for (size_t b = a + 1; b < shapes.size(); ++b) {
            int differing = 0;
            for (size_t i = 0; i < shapes[a].size(); ++i)
                differing += shapes[a][i] != shapes[b][i];
            EXPECT_GT(differing, 40) << "pieces " << a << " and " << b << " look alike";
        }
}

// A piece on an end square is as whole as one in the middle of the board: nothing of it is cut off at the area's
// edge.
TEST(BoardPictureTest, APieceOnAnEndSquareIsWhole)
{
    const uint32_t colours[] = {PICTURE_PLAYER, PICTURE_ENEMY, PICTURE_ITEM, PICTURE_COPTER};
    for (int64_t squares : {int64_t(5), int64_t(41), int64_t(201)}) {
        auto everyoneAt = [&](float x) {
            return draw(withCopter(withItem(withEnemy(board(squares, x), x), x), x));
        };
        const Image left = everyoneAt(0), middle = everyoneAt(float(squares / 2)),
                    right = everyoneAt(float(squares - 1));
        for (uint32_t colour : colours) {
            const int whole = find(middle, colour).count;
            EXPECT_NEAR(find(left, colour).count, whole, whole / 10) << squares << " squares, colour " << std::hex
                                                                      << colour;
            EXPECT_NEAR(find(right, colour).count, whole, whole / 10) << squares << " squares, colour " << std::hex
                                                                       << colour;
        }
    }
}

// Along the middle of the row: a white outline at each square's left and right columns, the square's inside
// black.
TEST(BoardPictureTest, EverySquareOfTheRowHasItsOutline)
{
    for (int64_t squares : {int64_t(5), int64_t(41), int64_t(51), int64_t(72)}) {
        const Image image = draw(board(squares, 0));
        const int y = (PICTURE_ROW_TOP + PICTURE_ROW_BOTTOM) / 2;
        for (int64_t s = 0; s < squares; ++s) {
            const SquareColumns c = pictureSquareColumns(squares, s);
            ASSERT_GE(c.right - c.left, 2) << squares << " squares: square " << s << " has no inside";
            EXPECT_EQ(image.at(c.left, y), PICTURE_SQUARES) << squares << " squares: square " << s;
            EXPECT_EQ(image.at(c.right, y), PICTURE_SQUARES) << squares << " squares: square " << s;
            for (int x = c.left + 1; x < c.right; ++x)
                EXPECT_EQ(image.at(x, y), 0u) << squares << " squares: inside square " << s << " at " << x;
        }
        EXPECT_EQ(image.at(pictureSquareColumns(squares, 0).left, PICTURE_ROW_TOP), PICTURE_SQUARES);
        EXPECT_EQ(image.at(pictureSquareColumns(squares, squares - 1).right, PICTURE_ROW_BOTTOM), PICTURE_SQUARES);
    }
}

// A board bought ever longer: outlines that would stand closer than two pixels are thinned out, so the row never
// melts into a white bar, and both ends stay marked.
TEST(BoardPictureTest, OutlinesOfALongBoardStayApart)
{
    const int64_t boards[] = {61, 101, 201, 1001, 100001, int64_t(1) << 40};
    for (int64_t squares : boards) {
        const Image image = draw(board(squares, 0));
        const int y = PICTURE_ROW_TOP + 2;
        std::vector<int> white;
        for (int x = 0; x < image.size; ++x)
            if (image.at(x, y) == PICTURE_SQUARES)
                white.push_back(x);
        ASSERT_GE(white.size(), 2u) << squares;
        EXPECT_EQ(white.front(), pictureSquareColumns(squares, 0).left) << squares;
        EXPECT_EQ(white.back(), pictureSquareColumns(squares, squares - 1).right) << squares;
        for (size_t i = 1; i < white.size(); ++i)
            EXPECT_GE(white[i] - white[i - 1], 2) << squares << " squares: outlines at " << white[i - 1] << " and "
                                                  << white[i];
    }
}

// An empty picture (the menus) is the background alone, in the colour the game clears to (0x00BBGGRR).
TEST(BoardPictureTest, AnEmptyPictureIsTheBackgroundAlone)
{
    for (uint32_t background : {0x000000u, 0x0000FFu, 0xFF0000u}) {
        const Image image = draw(BoardPicture{}, background);
        const uint32_t rgb = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
        EXPECT_EQ(find(image, rgb).count, PICTURE_SIZE * PICTURE_SIZE) << std::hex << background;
    }
}

// The window keeps its picture in a canvas and changes it piece by piece, sending the screen only the boxes that
// changed. After every step of a fight the canvas must be the picture drawn afresh, and every pixel that changed
// must lie in a box it reported (else the screen keeps a piece where it was). Sizes: the area, and the area on a
// screen at twice the scale.
std::vector<uint32_t> pixelsOf(const PictureCanvas &canvas)
{
    cairo_surface_flush(canvas.image());
    const unsigned char *data = cairo_image_surface_get_data(canvas.image());
    const int stride = cairo_image_surface_get_stride(canvas.image());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFF);
    return pixels;
}

struct FightStep {
    const char *what;
    BoardPicture picture;
    uint32_t background = 0;
};

TEST(PictureCanvasTest, ChangedPieceByPieceItIsThePictureDrawnAfresh)
{
    const BoardPicture start = withItem(board(41, 10), 20);
    const FightStep steps[] = {
        {"game starts", start},
        {"player steps right", withItem(board(41, 11), 20)},
        {"player takes the item", board(41, 20)},
        {"enemy comes in at the right end", withEnemy(board(41, 20), 40)},
        {"enemy walks next to the player", withEnemy(board(41, 20), 21)},
        {"copter takes off over the player", withCopter(withEnemy(board(41, 20), 21), 20)},
        {"enemy pushed off the board, copter after it", withCopter(withEnemy(board(41, 20), 44), 40)},
        {"a half step of the copter", withCopter(withEnemy(board(41, 20), 44), 39.5f)},
        {"enemy dies, copter lands", awayAt(board(41, 20), 44, 20, 39.5f)},
        {"the board bought longer", withEnemy(board(51, 20), 3)},
        {"everyone on one square", withCopter(withItem(withEnemy(board(51, 0), 0), 0), 0)},
        {"everyone leaves it", withCopter(withItem(withEnemy(board(51, 50), 49), 48), 47)},
        {"the area cleared to another colour", withEnemy(board(51, 50), 49), 0x0000FF},
        {"back in the menus", BoardPicture{}, 0x0000FF},
        {"a new game", start},
    };
    for (int size : {PICTURE_SIZE, 2 * PICTURE_SIZE}) {
        PictureCanvas canvas(size, size);
        std::vector<uint32_t> before(size_t(size * size), 0xDEAD);   // nothing shown yet: every pixel changes
        for (const FightStep &step : steps) {
            const std::vector<cairo_rectangle_int_t> boxes = canvas.show(step.picture, step.background);
            const std::vector<uint32_t> after = pixelsOf(canvas);
            PictureCanvas fresh(size, size);
            fresh.show(step.picture, step.background);
            EXPECT_TRUE(after == pixelsOf(fresh)) << size << " px, " << step.what << ": not the picture drawn afresh";
            int outside = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const size_t i = size_t(y * size + x);
                    if (before[i] == after[i])
                        continue;
                    bool inBox = false;
                    for (const cairo_rectangle_int_t &b : boxes)
                        inBox = inBox || (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height);
                    outside += !inBox;
                }
            EXPECT_EQ(outside, 0) << size << " px, " << step.what << ": changed pixels outside the boxes sent";
            size_t boxed = 0;
            for (const cairo_rectangle_int_t &b : boxes)
                boxed += size_t(b.width * b.height);
            if (std::string(step.what).find("player steps") == 0) {
                EXPECT_LT(boxed, after.size() / 10) << "a step sends the whole area";
            }
            before = after;
        }
    }
}

// ---- what the game's frame hands over ---------------------------------------------------------------------------

class FramePictureTest : public GameInPlay {
protected:
    // The copter in the air over square x, holding still and holding its fire.
    void copterHoversAt(int64_t x)
    {
        Copter.off = 0;
        Copter.x = x;
        Copter.lastMove = clockMs() + 100000000;
        Copter.lastShot = clockMs() + 100000000;
    }
};

struct FrameCase {
    const char *name;
    int64_t maxpos;
    float player;
    int64_t enemy, item, copter;   // squares; ABSENT: dead, taken, grounded
};

const FrameCase frameCases[] = {
    {"player_alone", 40, 0, ABSENT, ABSENT, ABSENT},
    {"enemy_and_item", 40, 12, 15, 30, ABSENT},
    {"copter_flying", 40, 12, ABSENT, ABSENT, 4},
    {"everyone_on_a_bought_board", 50, 44, 47, 2, 46},
    {"enemy_pushed_off_the_board", 40, 39, 42, ABSENT, 41},
};

class FramePicturesTest : public FramePictureTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FramePicturesTest, TheFrameShowsWhereEveryoneIs)
{
    const FrameCase &c = GetParam();
    maxpos = c.maxpos;
    Player.x = c.player;
    if (c.enemy != ABSENT)
        enemyStandsAt(c.enemy);
    else
        Enemy.x = 9;   // where it fell: not shown
    if (c.item != ABSENT)
        itemLiesAt(c.item);
    else
        Item.x = 8;
    if (c.copter != ABSENT)
        copterHoversAt(c.copter);
    else
        Copter.x = 7;
    frames(1);
    BoardPicture expected;
    expected.squares = c.maxpos + 1;
    expected.player = c.player;
    expected.enemyShown = c.enemy != ABSENT;
    expected.enemy = c.enemy != ABSENT ? float(c.enemy) : 9;
    expected.itemShown = c.item != ABSENT;
    expected.item = c.item != ABSENT ? float(c.item) : 8;
    expected.copterShown = c.copter != ABSENT;
    expected.copter = c.copter != ABSENT ? float(c.copter) : 7;
    const BoardPicture &shown = headless_board_picture();
    EXPECT_EQ(shown.squares, expected.squares);
    EXPECT_EQ(shown.player, expected.player);
    EXPECT_EQ(shown.enemyShown, expected.enemyShown);
    EXPECT_EQ(shown.itemShown, expected.itemShown);
    EXPECT_EQ(shown.copterShown, expected.copterShown);
    EXPECT_TRUE(shown == expected);
}

INSTANTIATE_TEST_SUITE_P(Frame, FramePicturesTest, ::testing::ValuesIn(frameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The window is asked to redraw only when something moved: while everyone stands still, frame after frame hands
// over the same picture and nothing is redrawn; a step of the player is.
TEST_F(FramePictureTest, OnlyAChangeIsRedrawn)
{
    enemyStandsAt(20);
    copterHoversAt(3);
    frames(1);
    const int64_t before = headless_board_picture_changes();
    frames(50);
    EXPECT_EQ(headless_board_picture_changes(), before);
    Player.x = 1;
    frames(20);
    EXPECT_EQ(headless_board_picture().player, 1.0f);
    EXPECT_EQ(headless_board_picture_changes(), before + 1);
}

} // namespace

// Outside the world of a game in play: a whole game, from its start to Escape, and the menus' empty area after it.
class GamePictureTest : public GameWorld {};

TEST_F(GamePictureTest, TheBoardGoesWhenTheGameEnds)
{
    const int64_t before = headless_board_picture_changes();
    press(KEY_ESCAPE);
    runGame();
    release(KEY_ESCAPE);
    EXPECT_GE(headless_board_picture_changes(), before + 2) << "the board was never shown";
    EXPECT_EQ(headless_board_picture().squares, 0);
}
