// tools/soundgen/encode.cpp — Ogg Vorbis and WAV writers (see encode.h).
#include "encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace sg {

namespace {

// How much of a loop's start is fed again after its end: one long Vorbis block.
constexpr size_t LOOP_RUN_ON = 2048;

void appendPage(Bytes &out, const ogg_page &page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Packet {
    Bytes data;
    ogg_int64_t granulepos;
    bool last;
};

// Everything libvorbis and libogg hold for one encoding, released in the right order on every way out.
struct Encoder {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    bool analysis = false, block = false, stream = false;

    Encoder()
    {
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
    }
    ~Encoder()
    {
        if (stream)
            ogg_stream_clear(&os);
        if (block)
            vorbis_block_clear(&vb);
        if (analysis)
            vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Takes every packet the analysis has ready. Packets are held back (copied) rather than paged at once, so that
    // a loop's stream can still be ended at the right packet.
    void drain(std::vector<Packet> &packets)
    {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op))
                packets.push_back({Bytes(op.packet, op.packet + op.bytes), op.granulepos, op.e_o_s != 0});
        }
    }
};

void put16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(Bytes &b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

}  // namespace

uint32_t nameSerial(const std::string &name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

Bytes encodeOgg(const Sound &sound, uint32_t serial, float quality, const std::string &title)
{
    const int channels = static_cast<int>(sound.channels.size());
    const size_t n = sound.length();
    Bytes out;
    if (channels < 1 || channels > 2 || n == 0)
        return out;

    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.vi, channels, SAMPLE_RATE, quality) != 0)
        return out;
    vorbis_comment_add_tag(&enc.vc, "TITLE", title.c_str());
    vorbis_comment_add_tag(&enc.vc, "ENCODER", "corvanta soundgen");
    if (vorbis_analysis_init(&enc.vd, &enc.vi) != 0)
        return out;
    enc.analysis = true;
    vorbis_block_init(&enc.vd, &enc.vb);
    enc.block = true;
    ogg_stream_init(&enc.os, static_cast<int>(serial));
    enc.stream = true;

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&enc.vd, &enc.vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&enc.os, &header);
    ogg_stream_packetin(&enc.os, &comments);
    ogg_stream_packetin(&enc.os, &codebooks);
    ogg_page og;
    while (ogg_stream_flush(&enc.os, &og))  // the audio starts on a fresh page, as decoders expect
        appendPage(out, og);

    // A loop is fed one period plus its own start again, and the stream is ended (by the last packet's granule
    // position, which the decoder honours by dropping what lies beyond) at the period. The last samples of the
    // period are then coded with what really follows them, as anywhere in the middle, rather than as the fading
    // edge of a stream, which keeps the seam from picking up a coding click.
    const size_t extra = sound.loop ? std::min(n, LOOP_RUN_ON) : 0;
    const size_t fed = n + extra;
    std::vector<Packet> packets;
    constexpr size_t chunk = 1024;
    for (size_t start = 0; start < fed; start += chunk) {
        const size_t count = std::min(chunk, fed - start);
        float **buf = vorbis_analysis_buffer(&enc.vd, static_cast<int>(count));
        for (int c = 0; c < channels; ++c) {
            const Signal &ch = sound.channels[static_cast<size_t>(c)];
            for (size_t i = 0; i < count; ++i)
                buf[c][i] = ch[(start + i) % n];
        }
        vorbis_analysis_wrote(&enc.vd, static_cast<int>(count));
        enc.drain(packets);
    }
    vorbis_analysis_wrote(&enc.vd, 0);  // end of stream
    enc.drain(packets);

    if (extra > 0) {
        // Keep the packets up to the one that completes the period; it becomes the last, cut to the period.
        const auto end = static_cast<ogg_int64_t>(n);
        size_t keep = packets.size();
        for (size_t i = 0; i < packets.size(); ++i)
            if (packets[i].granulepos >= end) {
                keep = i + 1;
                break;
            }
        packets.resize(keep);
        packets.back().granulepos = end;
        packets.back().last = true;
    }

    ogg_int64_t packetno = 3;
    for (Packet &p : packets) {
        ogg_packet op{};
        op.packet = p.data.data();
        op.bytes = static_cast<long>(p.data.size());
        op.granulepos = p.granulepos;
        op.e_o_s = p.last ? 1 : 0;
        op.packetno = packetno++;
        ogg_stream_packetin(&enc.os, &op);
        while (ogg_stream_pageout(&enc.os, &og))
            appendPage(out, og);
    }
    while (ogg_stream_flush(&enc.os, &og))
        appendPage(out, og);
    return out;
}

Bytes encodeWav(const Sound &sound)
{
    const uint32_t channels = static_cast<uint32_t>(sound.channels.size());
    const uint32_t n = static_cast<uint32_t>(sound.length());
    const uint32_t dataBytes = n * channels * 2;
    Bytes b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, channels);
    put32(b, SAMPLE_RATE);
    put32(b, SAMPLE_RATE * channels * 2);
    put16(b, channels * 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            const double x = std::clamp(static_cast<double>(sound.channels[c][i]), -1.0, 1.0);
            const auto v = static_cast<int16_t>(std::lrint(x * 32767.0));
            put16(b, static_cast<uint16_t>(v));
        }
    return b;
}

}  // namespace sg
