// Drawing procedures that record what reaches them (object id, series,
// group and the virtual points or box) instead of painting: they see every
// object, also those whose id records no detection node.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drawenv.h"

namespace charttest {

struct Call {
    int slot;                 // 0 line, 1 rectangle, 3 ellipse, 9 polygon, 10 polyline, 11 label
    INT16 id, series, group;
    std::vector<std::pair<INT32, INT32>> points;  // a box as (left, top), (right, bottom)
    std::string text = {};    // labels
};

inline std::vector<Call> *&RecordedCalls() {
    static std::vector<Call> *calls = nullptr;
    return calls;
}

inline INT16 Keep(int slot, INT16 id, INT16 series, INT16 group, std::vector<std::pair<INT32, INT32>> points,
                  const char *text = nullptr) {
    if (RecordedCalls()) RecordedCalls()->push_back({slot, id, series, group, std::move(points), text ? text : ""});
    return 0;
}

// The recorded calls of one object.
inline std::vector<Call> CallsOf(const std::vector<Call> &calls, INT16 id) {
    std::vector<Call> out;
    for (const Call &c : calls)
        if (c.id == id) out.push_back(c);
    return out;
}

// Installs the recorders on an environment for its lifetime.
class ProcRecorder {
public:
    ProcRecorder(DrawEnvironment *env, std::vector<Call> *calls) : env_(env), saved_(env->drawProcs) {
        RecordedCalls() = calls;
        DrawProcs &p = env->drawProcs;
        p.drawLine = [](DrawEnvironment *, LineInst *, INT16 x1, INT16 y1, INT16 x2, INT16 y2, INT16 id, INT16 s,
                        INT16 g, void *, INT16) { return Keep(0, id, s, g, {{x1, y1}, {x2, y2}}); };
        p.drawRect = [](DrawEnvironment *, AreaInst *, LineInst *, INT16 l, INT16 t, INT16 r, INT16 b, INT16 id,
                        INT16 s, INT16 g, void *, INT16) { return Keep(1, id, s, g, {{l, t}, {r, b}}); };
        p.drawEllipse = [](DrawEnvironment *, AreaInst *, LineInst *, INT16 l, INT16 t, INT16 r, INT16 b, INT16 id,
                           INT16 s, INT16 g, void *, INT16) { return Keep(3, id, s, g, {{l, t}, {r, b}}); };
        p.drawPolygon = [](DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16 n, const INT16 *pts,
                           INT16 id, INT16 s, INT16 g, void *, INT16) { return Keep(9, id, s, g, Points(n, pts)); };
        p.drawPolyline = [](DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16 n, const INT16 *pts,
                            INT16 id, INT16 s, INT16 g, void *, INT16) { return Keep(10, id, s, g, Points(n, pts)); };
        // Labels as the procedure gets them: the box fitted to the text.
        p.drawLabel = [](DrawEnvironment *, FontInst *, const Box16 *b, const char *text, INT16 id, INT16 s, INT16 g,
                         void *, INT16) {
            return Keep(11, id, s, g, {{b->left, b->top}, {b->right, b->bottom}}, text);
        };
    }
    ~ProcRecorder() {
        env_->drawProcs = saved_;
        RecordedCalls() = nullptr;
    }
    ProcRecorder(const ProcRecorder &) = delete;
    ProcRecorder &operator=(const ProcRecorder &) = delete;

private:
    static std::vector<std::pair<INT32, INT32>> Points(INT16 n, const INT16 *pts) {
        std::vector<std::pair<INT32, INT32>> out;
        for (INT16 i = 0; i < n; ++i) out.push_back({pts[2 * i], pts[2 * i + 1]});
        return out;
    }
    DrawEnvironment *env_;
    DrawProcs saved_;
};

}  // namespace charttest
