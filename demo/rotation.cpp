// The renderers and the trigonometric tables.
