/*
 * Supplies the text of new visual script, animator controller and Lua behaviour files. The two
 * JSON texts are returned as they stand, while the Lua text carries placeholders and passes
 * through luaBehaviourText(), which takes a class name and a project-relative path. luaClassName()
 * turns a file name into an identifier fit for that first argument; the caller joins the two. The
 * functions touch no files and keep no state but one constant pattern.
 */
#include "AssetTemplates.h"

#include <QRegularExpression>

namespace orvane::editor::content {

// The links carry the rotation: dt from node 3 and the variable speed from node 7 meet in node 6,
// whose product becomes the y of node 5's vector and so the degrees of node 4. With speed 90 and a
// dt of 0.02 that is 1.8 degrees for the update. Links name nodes by id, so renumbering a node
// means changing its links too.
QByteArray visualScriptTemplate()
{
    return QByteArrayLiteral(R"({
  "version": 1,
  "variables": [{"name": "speed", "type": "number", "value": 90}],
  "nodes": [
    {"id": 1, "type": "event.start", "x": 0, "y": 0},
    {"id": 2, "type": "debug.log", "x": 360, "y": 0, "inputs": {"message": "Hello from a visual script!"}},
    {"id": 3, "type": "event.update", "x": 0, "y": 140},
    {"id": 4, "type": "entity.rotate", "x": 1080, "y": 140},
    {"id": 5, "type": "vec.make", "x": 720, "y": 280},
    {"id": 6, "type": "math.mul", "x": 360, "y": 280},
    {"id": 7, "type": "var.get", "x": 0, "y": 320, "inputs": {"name": "speed"}}
  ],
  "links": [
    {"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
    {"from": 3, "fromPin": "exec", "to": 4, "toPin": "in"},
    {"from": 5, "fromPin": "vector", "to": 4, "toPin": "degrees"},
    {"from": 6, "fromPin": "result", "to": 5, "toPin": "y"},
    {"from": 3, "fromPin": "dt", "to": 6, "toPin": "a"},
    {"from": 7, "fromPin": "value", "to": 6, "toPin": "b"}
  ]
}
)");
}

QByteArray animatorControllerTemplate()
{
    // The conditions between Idle and Run are exact opposites, so a speed of exactly 0.1 satisfies
    // only the way back to Idle.
    return QByteArrayLiteral(R"({
  "parameters": [{"name": "speed", "type": "float", "value": 0}, {"name": "jump", "type": "trigger"}],
  "entry": "Idle",
  "states": [
    {"name": "Idle", "clip": "Idle", "loop": true},
    {"name": "Run", "clip": "Run", "loop": true},
    {"name": "Jump", "clip": "Jump", "loop": false}
  ],
  "transitions": [
    {"from": "Idle", "to": "Run", "duration": 0.2, "conditions": [{"parameter": "speed", "op": ">", "value": 0.1}]},
    {"from": "Run", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "speed", "op": "<=", "value": 0.1}]},
    {"from": "*", "to": "Jump", "duration": 0.1, "conditions": [{"parameter": "jump", "op": "trigger"}]},
    {"from": "Jump", "to": "Idle", "duration": 0.2, "exitTime": 1.0}
  ]
}
)");
}

QString luaBehaviourTemplate()
{
    return QStringLiteral("-- %1: a Lua behaviour. Put \"%2\" into a Script component's Behaviour field\n"
                          "-- (or drag this file onto an object). Saving reloads it, also while playing.\n"
                          "local %1 = Behaviour:extend()\n"
                          "\n"
                          "function %1:start()\n"
                          "    self.speed = self:param(\"speed\", 2)  -- Script component > Parameters: speed=2\n"
                          "end\n"
                          "\n"
                          "function %1:update(dt)\n"
                          "    -- Move with W/A/S/D (or the left stick).\n"
                          "    local input = vec3(self:axis(\"MoveX\"), 0, -self:axis(\"MoveY\"))\n"
                          "    self:moveBy(input * (self.speed * dt))\n"
                          "end\n"
                          "\n"
                          "function %1:onCollision(other)\n"
                          "    self:log(\"touched\", self:name(other))\n"
                          "end\n"
                          "\n"
                          "return %1\n");
}

QString luaClassName(const QString& fileName)
{
    static const QRegularExpression notIdentifier(QStringLiteral("[^A-Za-z0-9_]"));
    // Only the last dot ends the name: "2d-player.v2.lua" gives "2d-player.v2", then "2dplayerv2",
    // and finally "B2dplayerv2". For ".lua" nothing is left, so the result is "B".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString name = (dot < 0 ? fileName : fileName.left(dot));
    name.remove(notIdentifier);
    if (name.isEmpty() || name.front().isDigit()) {
        name.prepend(u'B');
    }
    return name;
}

QString luaBehaviourText(const QString& className, const QString& relativePath)
{
    QString path = relativePath;
    for (QChar& c : path) {
        // U+2028 and U+2029 are separators in Unicode, not control characters, so the category
        // test alone would let them through.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u'?';
        }
    }
    // The two-argument arg() does not search inserted text again, so a folder called "%1" stays as
    // it is in the comment.
    return luaBehaviourTemplate().arg(className, path);
}

} // namespace orvane::editor::content
