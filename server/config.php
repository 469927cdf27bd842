<?php
// The project server's settings: where its database is, which products it counts, where the count files go.
// Paths are relative to this folder unless absolute.
return [
    // The SQLite database of run counts; its folder must be writable by PHP and must not be served to the web.
    'database' => __DIR__ . '/data/runs.sqlite',
    // The products whose runs are counted; a report for any other is refused.
    'products' => ['CRV'],
    // Where PRODUCTruns.txt is kept up to date for the web (the served projects/ folder); writable by PHP.
    'count_files' => __DIR__ . '/public/projects',
];
