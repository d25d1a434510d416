/*
 * Lists enabled lines for the renderer, which reads their points directly, and converts single
 * points to world space on request. Adding twice or removing an absent line changes nothing, so
 * the destructor may follow OnDisable.
 */
#include "engine/render/LineRenderer.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Fields.h"
#include "engine/render/RenderList.h"

namespace engine {

LineRenderer::~LineRenderer() { RenderList<LineRenderer>::Remove(*this); }
void LineRenderer::OnEnable() { RenderList<LineRenderer>::Add(*this); }
void LineRenderer::OnDisable() { RenderList<LineRenderer>::Remove(*this); }
const std::vector<LineRenderer*>& LineRenderer::All() { return RenderList<LineRenderer>::Items(); }

// An index equal to the count throws too: with three points, 0 to 2 are accepted. The check comes
// before the cast, which would turn -1 into a huge index.
glm::vec3 LineRenderer::WorldPosition(int index) const {
    if (index < 0 || index >= positionCount())
        throw std::out_of_range(fmt::format("LineRenderer position {} of '{}' which has {}", index,
                                            gameObject().Path(), positionCount()));
    const glm::vec3 p = positions[static_cast<std::size_t>(index)];
    return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::describe(Fields& f) {
    f.field("positions", &LineRenderer::positions);
    f.field("color", &LineRenderer::color);
    f.field("width", &LineRenderer::width);
    f.field("useWorldSpace", &LineRenderer::useWorldSpace);
    f.field("loop", &LineRenderer::loop);
}

}  // namespace engine
