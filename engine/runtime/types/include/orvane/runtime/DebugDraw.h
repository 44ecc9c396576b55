#pragma once

// World-space debug shapes of one running game for one step: lines, boxes and
// spheres that behaviours add and the renderer's overlay pass draws over the scene
// (spheres as wire spheres).
//
// Plain data: the simulation clears it before the behaviours of a step run, the
// renderer only reads it. The add functions keep each list at most kMaxItemsPerList
// long (further items are dropped and the call returns false) and store absolute
// half sizes and radii, so the lists stay bounded however many items a behaviour asks
// for. Not thread-safe.

#include <cstddef>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace orvane {

struct DebugDraw {
    static constexpr std::size_t kMaxItemsPerList = 20000;

    struct Line {
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        glm::vec4 color{1.0f}; // RGBA, 0..1
    };

    struct Box {
        glm::vec3 center{0.0f};
        glm::vec3 halfSize{0.0f}; // half the edge lengths, non-negative
        glm::vec4 color{1.0f};
    };

    struct Sphere {
        glm::vec3 center{0.0f};
        float radius = 0.0f; // non-negative
        glm::vec4 color{1.0f};
    };

    bool addLine(glm::vec3 from, glm::vec3 to, glm::vec4 color)
    {
        if (lines.size() >= kMaxItemsPerList) {
            return false;
        }
        lines.push_back(Line{from, to, color});
        return true;
    }

    bool addBox(glm::vec3 center, glm::vec3 halfSize, glm::vec4 color)
    {
        if (boxes.size() >= kMaxItemsPerList) {
            return false;
        }
        boxes.push_back(Box{center, glm::abs(halfSize), color});
        return true;
    }

    bool addSphere(glm::vec3 center, float radius, glm::vec4 color)
    {
        if (spheres.size() >= kMaxItemsPerList) {
            return false;
        }
        spheres.push_back(Sphere{center, glm::abs(radius), color});
        return true;
    }

    void clear()
    {
        lines.clear();
        boxes.clear();
        spheres.clear();
    }

    bool empty() const { return lines.empty() && boxes.empty() && spheres.empty(); }

    std::vector<Line> lines;
    std::vector<Box> boxes;
    std::vector<Sphere> spheres;
};

} // namespace orvane
