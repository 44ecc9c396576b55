// Object records of instanced draws and the skinning of their vertices. Needs
// frame.glsl.

#ifndef ORVANE_OBJECTS_GLSL
#define ORVANE_OBJECTS_GLSL

// Instanced draws find their object as the first object (push constant word 0)
// plus the instance index.
uint instanceObject(uint firstObject)
{
    return firstObject + uint(gl_InstanceIndex);
}

// Mesh space to skinned mesh space: the joint matrices of the object weighted by
// the vertex's weights (normalised); identity for an object whose joints were not
// appended or a vertex without weight. Joint indices past the end of the joint
// buffer read its last matrix.
mat4 skinMatrix(GpuObject object, uvec4 indices, vec4 weights)
{
    const float total = weights.x + weights.y + weights.z + weights.w;
    if (object.params.w < 0.5 || total <= 0.0) {
        return mat4(1.0);
    }
    weights /= total;
    const uint first = uint(object.params.z);
    const uint last = uint(joints.length()) - 1u;
    return joints[min(first + indices.x, last)] * weights.x + joints[min(first + indices.y, last)] * weights.y
        + joints[min(first + indices.z, last)] * weights.z + joints[min(first + indices.w, last)] * weights.w;
}

#endif
