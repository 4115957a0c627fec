#pragma once
class QApplication;

// The one QApplication of a GUI test program, made on first use.
QApplication& guiApplication();
