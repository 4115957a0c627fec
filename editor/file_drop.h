#pragma once
#include <QList>
#include <QUrl>

#include <string>

// What a file dropped on the window does: a model file (.body, .gsb, .mod2, any case) opens
// wherever it lands; any other file dropped on the form is a picture for the selected texture,
// checked like one chosen in the file dialog. Only one local file is taken.
struct FileDrop {
    enum Kind { Refused, Model, Picture };
    Kind kind = Refused;
    std::string path; // native, UTF-8
};

FileDrop classifyFileDrop(const QList<QUrl>& urls, bool overForm);
