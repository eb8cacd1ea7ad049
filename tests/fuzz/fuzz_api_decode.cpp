// Decoding of arbitrary answers: input is one status byte, a content type up to the first
// newline, then the body. Only ApiException may escape, always with the answer's status.

#include "services/api_decode.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

template <typename Decode> void run(Decode decode, int status, const QByteArray &type, const QByteArray &body)
{
    try {
        decode(status, type, body);
        check(status >= 200 && status <= 299);
    } catch (const ApiException &e) {
        check(e.statusCode() == status);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    static constexpr int statuses[] = {200, 201, 204, 299, 400, 401, 404, 409, 500, 599};
    const int status = data[0] < 200 ? statuses[data[0] % std::size(statuses)] : data[0] + 100;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype nl = rest.indexOf('\n');
    const QByteArray type = nl < 0 ? QByteArray() : rest.left(nl);
    const QByteArray body = nl < 0 ? rest : rest.mid(nl + 1);

    api::bodyText(type, body);
    run(api::decode, status, type, body);
    run(api::decodeAbsolute, status, type, body);
    return 0;
}
