/*
 * Builds the main window around the form and passes commands on to whoever handles them. The menu
 * and the accelerator table share one QAction per command number, kept in actions_, and a
 * triggered action ends in onCommand. Keys pressed in the fullscreen window reach the same
 * onCommand through the event filter, which InitialUpdateFrame installs once the form has made
 * that window. Dragged files are classified by the same helper while they hover and when they are
 * dropped, so the cursor's answer and the result agree.
 */
#include "editor/app_frame_wnd.h"

#include "editor/app_form.h"
#include "editor/app_win_app.h"
#include "editor/file_drop.h"
#include "editor/frame_resources.h"
#include "editor/resource_ids.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLayout>
#include <QMenuBar>
#include <QWindow>

CAppFrameWnd::CAppFrameWnd(CAppWinApp& app) : app_(app) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Lackora"));
    form_ = new CAppForm(this);
    setCentralWidget(form_);
    LoadFrame();
    setAcceptDrops(true);
    // No sizing border: the window is always the form's size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CAppFrameWnd::~CAppFrameWnd() = default;

void CAppFrameWnd::LoadFrame() {
    for (const Menu& menu : MainMenu()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(menu.title));
        for (const MenuItem& item : menu.items) {
            if (item.text.empty()) {
                popup->addSeparator();
                continue;
            }
            QAction* action = makeAction(item.command);
            action->setText(QString::fromUtf8(item.text));
            action->setCheckable(item.checkable);
            // setChecked emits toggled, not triggered, so setting the initial state does not run
            // onCommand.
            action->setChecked(item.checked);
            popup->addAction(action);
        }
    }
    for (const Accelerator& accelerator : Accelerators()) {
        QAction* action = makeAction(accelerator.command);
        // A command already in the menu gets its keys on that same action. setShortcuts replaces
        // the whole list, so a command's keys belong in one accelerator row.
        action->setShortcuts(accelerator.keys);
        addAction(action); // reachable while the form or the fullscreen window has the focus
    }
}

void CAppFrameWnd::InitialUpdateFrame(const std::optional<std::string>& model) {
    form_->OnInitialUpdate(model);
    // The fullscreen window is no widget, so the shortcuts do not see its keys.
    if (QWindow* fullscreen = form_->fullscreenWindow())
        fullscreen->installEventFilter(this);
}

bool CAppFrameWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The combination includes the modifiers, so a key with Ctrl does not match an accelerator
        // for the key alone.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const Accelerator& accelerator : Accelerators())
            if (accelerator.keys.contains(pressed)) {
                onCommand(accelerator.command);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

QAction* CAppFrameWnd::makeAction(int command) {
    // For a new command operator[] inserts a null pointer, and through the reference the action
    // made below is stored in the map.
    QAction*& action = actions_[command];
    if (!action) {
        action = new QAction(this);
        action->setStatusTip(QString::fromUtf8(CommandPrompt(command)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { onCommand(command); });
    }
    return action;
}

QAction* CAppFrameWnd::action(int command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void CAppFrameWnd::onCommand(int command) {
    // Qt flips the check mark before it emits triggered, so isChecked() gives the new state here.
    if (const QAction* item = action(command); item && item->isCheckable()) {
        form_->setOption(command, item->isChecked());
        return;
    }
    if (form_->onCommand(command))
        return;
    if (command == ID_CHOOSE_DEVICE) {
        form_->pause(true);
        form_->chooseDevice();
        form_->pause(false);
        return;
    }
    // The result is not used: a command that the application does not handle either has no effect.
    app_.onCommand(command);
}

namespace {

FileDrop dropOf(const QDropEvent& event, const QWidget& form) {
    // The drop position and the form's geometry are both in the frame's coordinates, so they
    // compare without mapping.
    return classifyFileDrop(event.mimeData()->urls(), form.geometry().contains(event.position().toPoint()));
}

} // namespace

void CAppFrameWnd::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CAppFrameWnd::dragMoveEvent(QDragMoveEvent* event) {
    if (dropOf(*event, *form_).kind == FileDrop::Refused)
        event->ignore();
    else
        event->acceptProposedAction();
}

void CAppFrameWnd::dropEvent(QDropEvent* event) {
    const FileDrop drop = dropOf(*event, *form_);
    if (drop.kind == FileDrop::Refused) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Whatever is neither refused nor a model is taken as a picture; a new kind of FileDrop needs
    // its own branch.
    if (drop.kind == FileDrop::Model)
        form_->openDroppedModel(drop.path);
    else
        form_->chooseDroppedPicture(drop.path);
}
