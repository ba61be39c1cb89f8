#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_stableOutBuffer
#include "studio/src/publish/assemble/patch.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>

namespace orvane_studio::publish {
namespace {

using Bytes = library::Result<std::string>;

constexpr std::size_t input_piece = 8 * 1024;

struct DctxFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

Bytes damaged() { return Bytes::failed("damaged"); }

}  // namespace

Bytes apply_patch(std::string_view base, std::string_view patch, std::uint64_t size) {
    if (size > max_patch_output) return damaged();
    const unsigned long long stated = ZSTD_getFrameContentSize(patch.data(), patch.size());
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated != ZSTD_CONTENTSIZE_ERROR && stated != size)
        return damaged();

    std::unique_ptr<ZSTD_DCtx, DctxFree> context(ZSTD_createDCtx());
    if (!context) return Bytes::failed(ZSTD_getErrorString(ZSTD_error_memory_allocation));
    const auto check = [](std::size_t code) { return ZSTD_isError(code); };
    if (check(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 31)) ||
        check(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_stableOutBuffer, 1)) ||
        check(ZSTD_DCtx_refPrefix(context.get(), base.data(), base.size())))
        return Bytes::failed(ZSTD_getErrorString(ZSTD_error_GENERIC));

    std::string output(static_cast<std::size_t>(size), '\0');
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    std::size_t hint = 1;
    for (std::size_t offset = 0; offset < patch.size(); offset += input_piece) {
        ZSTD_inBuffer in{patch.data() + offset, std::min(input_piece, patch.size() - offset), 0};
        while (in.pos < in.size) {
            const std::size_t before_in = in.pos;
            const std::size_t before_out = out.pos;
            hint = ZSTD_decompressStream(context.get(), &out, &in);
            if (ZSTD_isError(hint)) {
                if (ZSTD_getErrorCode(hint) == ZSTD_error_dstSize_tooSmall) return damaged();
                return Bytes::failed(ZSTD_getErrorName(hint));
            }
            // A full buffer with more to come: the output would pass `size`.
            if (in.pos == before_in && out.pos == before_out) return damaged();
        }
    }
    // The frame must have ended (hint 0) and filled the buffer exactly. A
    // last call with no input flushes what the decoder may still hold.
    if (hint != 0) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        hint = ZSTD_decompressStream(context.get(), &out, &in);
        if (ZSTD_isError(hint)) {
            if (ZSTD_getErrorCode(hint) == ZSTD_error_dstSize_tooSmall) return damaged();
            return Bytes::failed(ZSTD_getErrorName(hint));
        }
    }
    if (hint != 0 || out.pos != out.size) return damaged();
    return output;
}

}  // namespace orvane_studio::publish
