#pragma once
class QApplication;

// The one QApplication of a GUI test program, made on first use and kept for the whole run.
QApplication& guiApplication();
