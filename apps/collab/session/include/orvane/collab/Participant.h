#pragma once

// One person of a live session as a participant sees them: the id, name and colour
// the host announced, and the camera and selection of their last presence. A plain
// copyable record: the client fills it on its session thread and hands copies to
// its owner.

#include <QColor>
#include <QString>
#include <glm/vec3.hpp>

namespace orvane::collab {

struct Participant {
    int id = 0;
    QString name;        // already through the participant-name rule
    QColor color;        // white when the host's text was no colour
    bool hasPresence = false; // set by the first presence that carries a position
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    QString selection;   // text form of the selected entity's identifier, or empty
};

} // namespace orvane::collab
