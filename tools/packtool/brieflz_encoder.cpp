// Our BriefLZ compressor: lazy matching over hash chains, each block on its own.
#include "brieflz_encoder.h"

#include <cstring>
#include <memory>

namespace {

constexpr int HASH_BITS = 16;
constexpr size_t WINDOW = size_t(1) << 18;        // the chain remembers this many positions
constexpr size_t MAX_OFFSET = WINDOW - 1;
constexpr int MAX_CHAIN = 48;                     // candidates looked at per position
constexpr size_t NICE_LENGTH = 256;               // a match this long is taken without looking further
constexpr size_t MIN_MATCH = 4;                   // the shortest length the format can express

// Hash chains over every block ever encoded by this thread. Positions are counted across blocks, so a new block
// starts with an empty view without clearing the tables: a candidate before the block's first position is simply
// not of this block.
struct Matcher {
    std::unique_ptr<uint64_t[]> head{new uint64_t[size_t(1) << HASH_BITS]()};   // position + 1, 0 = none
    std::unique_ptr<uint64_t[]> prev{new uint64_t[WINDOW]()};
    uint64_t nextBase = 0;
};

uint32_t hash4(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

struct Match {
    size_t length = 0;
    size_t offset = 0;
};

struct BlockEncoder {
    Matcher &m;
    const uint8_t *in;
    size_t size;
    uint64_t base;          // position of in[0] in the matcher's count
    size_t inserted = 0;    // positions below this are in the chains

    void insertUpTo(size_t end)
    {
        for (; inserted < end; ++inserted) {
            if (inserted + MIN_MATCH > size)
                continue;
            const uint32_t h = hash4(in + inserted);
            const uint64_t g = base + inserted;
            m.prev[g & (WINDOW - 1)] = m.head[h];
            m.head[h] = g + 1;
        }
    }

    Match find(size_t i) const
    {
        Match best;
        const size_t maxLength = size - i;
        if (maxLength < MIN_MATCH)
            return best;
        size_t bestLength = MIN_MATCH - 1;
        uint64_t link = m.head[hash4(in + i)];
        const uint64_t here = base + i;
        for (int depth = 0; depth < MAX_CHAIN && link != 0; ++depth) {
            const uint64_t g = link - 1;
            if (g < base || g >= here || here - g > MAX_OFFSET)
                break;
            const size_t pos = size_t(g - base);
            if (in[pos + bestLength] == in[i + bestLength]) {
                size_t length = 0;
                while (length < maxLength && in[pos + length] == in[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    best = {length, i - pos};
                    if (length >= NICE_LENGTH || length == maxLength)
                        break;
                }
            }
            const uint64_t older = m.prev[g & (WINDOW - 1)];
            if (older >= link)   // a slot reused by a newer position: the chain ends here
                break;
            link = older;
        }
        return best;
    }
};

} // namespace

void brieflz_encode_block(const uint8_t *in, size_t size, std::vector<uint8_t> &out)
{
    if (size == 0)
        return;
    thread_local Matcher matcher;
    BlockEncoder enc{matcher, in, size, matcher.nextBase};
    matcher.nextBase += size;

    BitWriter bits{out};
    out.push_back(in[0]);   // a block always opens with a literal

    size_t i = 1;
    Match pending;
    bool havePending = false;
    while (i < size) {
        enc.insertUpTo(i);
        Match cur = havePending ? pending : enc.find(i);
        havePending = false;
        if (cur.length < MIN_MATCH) {
            bits.bit(0);
            out.push_back(in[i]);
            ++i;
            continue;
        }
        // Lazy step: when the next position starts a longer match, this byte goes out as a literal instead.
        if (cur.length < NICE_LENGTH && i + 1 < size) {
            enc.insertUpTo(i + 1);
            Match next = enc.find(i + 1);
            if (next.length > cur.length) {
                bits.bit(0);
                out.push_back(in[i]);
                ++i;
                pending = next;
                havePending = true;
                continue;
            }
        }
        bits.bit(1);
        bits.gamma(cur.length - 2);
        const size_t off = cur.offset - 1;
        bits.gamma((off >> 8) + 2);
        out.push_back(uint8_t(off & 0xFF));
        i += cur.length;
    }
    bits.flush();
}

std::vector<uint8_t> brieflz_compress(const uint8_t *data, size_t size, uint64_t blockSize)
{
    std::vector<uint8_t> out;
    if (blockSize == 0)
        return out;
    out.reserve(24 + size / 2 + 64);   // 24: the stream header
    out.insert(out.end(), {'1', 'z', 'l', 'b', 0, 0, 0, 0});
    for (uint64_t v : {uint64_t(size), blockSize})
        for (int k = 0; k < 8; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    for (size_t done = 0; done < size;) {
        const size_t n = size - done < blockSize ? size - done : size_t(blockSize);
        brieflz_encode_block(data + done, n, out);
        done += n;
    }
    return out;
}
