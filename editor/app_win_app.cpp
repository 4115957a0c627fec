#include "editor/app_win_app.h"

#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/resource_ids.h"
#include "platform/win/native_path.h"

#include <QScreen>
#include <QWhatsThis>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

// The open changes into the model directory, so a relative path is made absolute first.
std::string absoluteModelPath(const QString& argument) {
    const std::string native = argument.toStdString();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(native, error);
    return win::fromNative(error ? native : absolute.string());
}

// One display refresh; frames are paced by it where the swap does not wait for the display.
std::chrono::nanoseconds refreshPeriod(const QWidget& window) {
    const QScreen* screen = window.screen();
    const double hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hertz));
}

} // namespace

CAppWinApp::CAppWinApp() = default;

CAppWinApp::~CAppWinApp() {
    idle_.reset(); // no frame after the form is gone
}

bool CAppWinApp::InitInstance(const QStringList& arguments) {
    std::optional<std::string> model;
    if (arguments.size() >= 2) {
        model = absoluteModelPath(arguments[1]);
        if (!document_.OnOpenDocument(*model))
            return false;
    }
    frame_ = std::make_unique<CAppFrameWnd>(*this);
    frame_->show();
    frame_->InitialUpdateFrame(model);
    if (!frame_->form().ready())
        return false;
    frame_->setWindowTitle(QStringLiteral("Lackora"));
    idle_ = std::make_unique<IdleProcessing>(frame_.get(), [this] { return OnIdle(); }, refreshPeriod(*frame_));
    return true;
}

bool CAppWinApp::OnIdle() {
    if (frame_->isMinimized())
        return false;
    CAppForm& form = frame_->form();
    if (form.ready()) {
        form.checkFullscreenDevice();
        form.renderFrame();
        ++frames_;
    }
    return true;
}

bool CAppWinApp::onCommand(int command) {
    switch (command) {
    case ID_HELP: // F1 has no effect
        return true;
    case ID_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        return true;
    case ID_APP_EXIT:
        frame_->close();
        return true;
    default:
        return false;
    }
}
