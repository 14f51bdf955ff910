#include "ui/text_pane.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "conversion/failure.h"
#include "conversion/line_text.h"
#include "conversion/output_text.h"
#include "io/messages.h"
#include "ui/pane_widget.h"

namespace velkor {

namespace {

// A change of many megabytes: no undo record, and no notification to the
// widget, which would copy the changed text twice (once widened to a
// QString) and count characters from the start for each change; nothing
// here listens to it. Restores both when it ends.
class BulkEdit {
public:
    explicit BulkEdit(QsciScintilla& pane)
        : pane_(pane), eventMask_(pane.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)) {
        pane_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
        pane_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
    }
    ~BulkEdit() {
        pane_.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, eventMask_);
        pane_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    }
    BulkEdit(const BulkEdit&) = delete;
    BulkEdit& operator=(const BulkEdit&) = delete;

private:
    QsciScintilla& pane_;
    long eventMask_;
};

}  // namespace

std::string_view TextPane::WholeText() const {
    const long length = pane_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length <= 0) return {};
    const auto* data =
        static_cast<const char*>(pane_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return {data, static_cast<std::size_t>(length)};
}

std::size_t TextPane::LineCount() const { return CountLines(WholeText()); }

std::string TextPane::LineAt(std::size_t i) const {
    const std::string_view text = WholeText();
    std::size_t start = 0;
    for (std::size_t line = 0; line < i; ++line) {
        const std::size_t brk = text.find("\r\n", start);
        if (brk == std::string_view::npos) return {};
        start = brk + 2;
    }
    return std::string(text.substr(start, text.find("\r\n", start) - start));
}

void TextPane::AppendLine(std::string_view line) {
    // How the line joins depends only on the pane's last two bytes.
    const std::string_view whole = WholeText();
    OutputText text;
    text.Continue(whole.substr(whole.size() - std::min<std::size_t>(whole.size(), 2)));
    text.AppendLine(line);
    AppendBytes(text.Pending());
}

void TextPane::AppendBytes(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > kCapacity - WholeText().size()) {
        throw Failure(std::string(messages::kMemoCapacity));
    }
    // A run's output can be hundreds of megabytes.
    const BulkEdit edit(pane_);
    pane_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                        bytes.data());
}

PaneAppend::PaneAppend(QsciScintilla& pane)
    : pane_(pane), start_(pane.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) {}

void PaneAppend::Take(OutputText& output) {
    std::string& pending = output.Pending();
    if (!givenUp_) {
        try {
            TextPane(pane_).AppendBytes(pending);
        } catch (const Failure&) {
            GiveUp();
            throw;
        }
    }
    pending.clear();  // its room is used again for the next piece
}

void PaneAppend::Foresee(std::uint64_t done, std::uint64_t total) {
    const long length = pane_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (givenUp_ || done == 0 || done >= total || length <= start_) return;
    // Room is made again only once the last room is nearly used.
    if (static_cast<double>(length) < room_ * (7.0 / 8)) return;
    // For the input up to eight times what was read so far, with a 32nd more
    // for records that vary: an output that thins out later leaves unused
    // at most eight times what it took.
    const double perByte = static_cast<double>(length - start_) / static_cast<double>(done);
    const double ahead = std::min(static_cast<double>(total - done), 8.0 * static_cast<double>(done));
    const double room = static_cast<double>(length) + perByte * ahead * (33.0 / 32);
    if (room <= room_ || room >= static_cast<double>(TextPane::kCapacity)) return;
    pane_.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(room));
    room_ = room;
}

void PaneAppend::GiveUp() {
    givenUp_ = true;
    const long length = pane_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length <= start_) return;
    const BulkEdit edit(pane_);
    pane_.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(start_),
                        length - start_);
}

void TextPane::ReplaceText(std::string_view bytes) {
    try {
        // Cut at the NUL first (no break is made or moved across it), and
        // copy only where breaks must change.
        std::string_view text = UpToNul(bytes);
        std::string normalized;
        if (const std::size_t lone = CountLoneBreaks(text); lone > 0) {
            normalized = WithCrLfBreaks(text, lone);
            text = normalized;
        }
        if (text == WholeText()) return;
        if (text.size() > kCapacity) throw std::bad_alloc();

        pane_.setUpdatesEnabled(false);
        {
            const BulkEdit edit(pane_);
            pane_.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
            pane_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                                text.data());
        }
        pane_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        pane_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
        pane_.setUpdatesEnabled(true);
    } catch (const std::bad_alloc&) {
        pane_.setUpdatesEnabled(true);
        throw Failure(std::string(messages::kMemoCapacity));
    }
}

TextLoader::TextLoader() : document_(std::make_unique<PaneWidget>()) {
    // A pane's document (no style bytes, CR LF line ends); no undo record
    // and no notifications while it is made.
    document_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    document_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
}

TextLoader::~TextLoader() = default;

std::size_t TextLoader::Size() const { return TextPane(*document_).WholeText().size(); }

void TextLoader::Put(std::string_view normalized) {
    if (normalized.empty()) return;
    if (normalized.size() > TextPane::kCapacity - Size()) throw Failure(std::string(messages::kMemoCapacity));
    try {
        document_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                 static_cast<unsigned long>(normalized.size()), normalized.data());
    } catch (const std::bad_alloc&) {
        throw Failure(std::string(messages::kMemoCapacity));
    }
}

void TextLoader::Reserve(std::uint64_t bytes) {
    // Room made once: growing a document of hundreds of megabytes piece by
    // piece would copy it, and hold it twice while it does.
    if (bytes <= TextPane::kCapacity)
        document_->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(bytes));
}

void TextLoader::Append(std::string_view bytes) {
    if (ended_ || bytes.empty()) return;
    std::string_view text = UpToNul(bytes);
    ended_ = text.size() < bytes.size();
    // A CR that ended the last piece: CR LF, with this piece's LF if it starts with one.
    if (pendingCr_) {
        pendingCr_ = false;
        Put("\r\n");
        if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    }
    // A CR at the end may begin a CR LF that the next piece ends.
    if (!ended_ && !text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        pendingCr_ = true;
    }
    // Copied only where breaks must change.
    if (const std::size_t lone = CountLoneBreaks(text); lone > 0) {
        Put(WithCrLfBreaks(text, lone));
    } else {
        Put(text);
    }
}

void TextPane::TakeText(TextLoader& loader) {
    // A CR that ended the text is a line break of its own.
    if (loader.pendingCr_) {
        loader.pendingCr_ = false;
        loader.Put("\r\n");
    }
    // The pane shows the loader's document, held by a reference of its own;
    // the old one goes once nothing holds it. (Scintilla's documents, not
    // QScintilla's wrapper, which knows only the one a pane was made with.)
    const bool utf8 = pane_.isUtf8();
    const long document = loader.document_->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    pane_.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    loader.document_.reset();
    pane_.setUtf8(utf8);
    pane_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    pane_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    pane_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
}

}  // namespace velkor
