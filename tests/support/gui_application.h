#pragma once

// The application object the GUI tests share; made on first use, kept for the whole run.
void ensureGuiApplication();
