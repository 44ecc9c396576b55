// What the mesh vertex shaders hand to mesh.frag: the vertex in world space with
// its normal, tangent and texture coordinate, and the index of its object. A mesh
// vertex shader reads the vertex and calls emitMeshVertex with the object and the
// (skinning) matrix from mesh space to the object's mesh space. Needs frame.glsl.

#ifndef ORVANE_MESH_VERTEX_GLSL
#define ORVANE_MESH_VERTEX_GLSL

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outUv;
layout(location = 3) out vec4 outTangent;
layout(location = 4) flat out uint outObject;

void emitMeshVertex(uint objectIndex, mat4 skin, vec3 position, vec3 normal, vec2 uv, vec4 tangent)
{
    const GpuObject object = objects[objectIndex];
    const vec4 world = object.world * (skin * vec4(position, 1.0));
    const mat3 normalMatrix = mat3(object.normalMatrix) * mat3(skin);
    outWorldPosition = world.xyz;
    outNormal = normalMatrix * normal;
    outTangent = vec4(mat3(object.world) * (mat3(skin) * tangent.xyz), tangent.w < 0.0 ? -1.0 : 1.0);
    outUv = uv;
    outObject = objectIndex;
    gl_Position = frame.viewProjection * world;
}

#endif
