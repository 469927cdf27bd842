<?php
// For PHP's built-in server in the end-to-end tests: everything is served as usual, but the update's files come
// only after a while, as over a slow line.
if (str_starts_with($_SERVER['REQUEST_URI'], '/softs/')) {
    usleep(2000000);
}
return false;
