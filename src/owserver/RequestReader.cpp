#include "owserver/RequestReader.h"

#include "owserver/Protocol.h"

namespace quentaris::owserver {

qsizetype RequestReader::wanted() const {
    if (state_ != State::Reading)
        return 0;
    if (!header_)
        return kHeaderBytes - buffer_.size();
    return kHeaderBytes + header_->payloadLength - buffer_.size();
}

qsizetype RequestReader::append(QByteArrayView bytes) {
    const qsizetype taken = std::min(bytes.size(), wanted());
    buffer_.append(bytes.first(taken));
    if (!header_ && buffer_.size() == kHeaderBytes) {
        header_ = decodeRequestHeader(buffer_, payloadLimit_);
        if (!header_) {
            state_ = State::Refused;
            return taken;
        }
    }
    if (header_ && wanted() == 0)
        state_ = State::Complete;
    return taken;
}

Request RequestReader::take() {
    const Request request = decodeRequest(*header_, QByteArrayView(buffer_).sliced(kHeaderBytes));
    buffer_.clear();
    header_.reset();
    state_ = State::Reading;
    return request;
}

} // namespace quentaris::owserver
